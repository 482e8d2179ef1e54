// Finding the game window, preparing it once, capturing it, and telling which
// screen it shows by its anchor pictures.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "screen/activity_log.h"
#include "screen/dear_look.h"
#include "screen/display_colors.h"
#include "screen/game_screen.h"
#include "screen/page_area.h"
#include "screen/page_prep.h"
#include "screen/page_scale_finder.h"
#include "screen/zoom_plan.h"

WindowHandle RememberedWindow = 0;
bool AnchorLocked = false;
std::int32_t SearchSector = 0;
bool ZoomResetPending = false;
bool HomeIconSeen = false;
Point HomeIconPoint;
WindowHandle SizedWindow = 0;
Point SizedHomePoint;
WindowHandle PlayWindow = 0;

namespace {

// The rest of the locator's memory between cycles.
struct LocatorMemory {
  Rect windowRect;
  Rect previousWindowRect;
  WindowHandle previousWindow = 0;
  Point lastMatch;
  // The window whose page last showed an anchor template, and when.
  WindowHandle gameShownIn = 0;
  std::uint32_t gameShownTime = 0;
  // The window whose portal page the reader last found as sized (a reading
  // may be made with no desktop: it is taken into account by the next cycle).
  WindowHandle portalPageInSight = 0;
  // The last cycle found an anchor template (board or end panel).
  bool templateLastCycle = false;
  // Cycles in a row without an anchor at the page's scale.
  int missStreak = 0;
  // The last picture (with the page's origin and scale) on which the
  // display's colours were looked for and no anchor was found at any scale:
  // looking costs seconds, and a page that stays as it is still shows none.
  struct ColorLook {
    std::uint64_t picture = 0;
    Size size;
    bool originKnown = false;
    Point origin;
    double scale = 0;
    bool operator==(const ColorLook&) const = default;
  } noAnchorLook;
  // The page's preparation: zoom reset, stepping, sizing.
  PagePrep prep;
  // What the window's lower part showed on the last capture: a page not yet
  // redrawn since a key that changes it is not measured.
  std::uint64_t pageLook = 0;
  // A scale other than the one in force, measured on this capture and on the
  // last one (0: none). A page that showed the game is taken to be zoomed
  // only when two captures in a row measure the same new scale: a single one
  // is a picture caught while the browser redrew, or read wrongly.
  double heldScale = 0;
  double heldBefore = 0;
  // This capture's measured scale was not taken: nothing else is learned
  // from the capture either.
  bool measurementSetAside = false;
  // What the last capture showed of the game or its portal (0: nothing).
  std::uint32_t evidence = 0;
  // The game window's title when its page last showed the game or the
  // portal: the same window on another site has another.
  std::string gameShownTitle;
  // Pictures on which the dear searches (scale, colours) found nothing: not
  // searched again while the window, its size and what it shows of the
  // portal stay as they are, however the rest of the picture changes.
  struct DearKey {
    WindowHandle window = 0;
    Size size;
    std::uint32_t evidence = 0;
    bool operator==(const DearKey&) const = default;
  };
  std::vector<DearKey> fruitless;
  // Cycles in a row on a picture that showed nothing of the game or portal,
  // and whether the last cycle rested for it.
  int quietCycles = 0;
  bool rested = false;
  // The last size the desktop would not give the game's window.
  struct Refused {
    WindowHandle window = 0;
    Size size;
    bool operator==(const Refused&) const = default;
  } refused;
};
// A lost anchor is looked for at the page's scale through a whole walk of
// the sectors before the page is measured again: the walk alone is as quick
// as ever, and the measuring (the whole picture at every scale) is dear. An
// anchor in sight at that scale is missed at most six cycles in a row (the
// sectors it is not in, and the wrap after a lock).
constexpr int kMissesBeforeMeasuring = 8;
// Four seconds of a window showing nothing of the game; then one look in four.
constexpr int kQuietCyclesBeforeResting = 8;
constexpr int kRestingCycleStep = 4;

LocatorMemory memory;

// The display's colours are learned on a thread of their own (over the whole
// picture at every scale, seconds on a large window): the picture goes there
// as a copy, and what was learned is taken on a later cycle, applied to the
// capture of that cycle.
struct ColorJob {
  CxImage picture;
  bool originKnown = false;
  Point origin;
  double scale = 1.0;
  WindowHandle window = 0;
  LocatorMemory::ColorLook look;
  ColorLearning learning = ColorLearning::NoAnchor;
  ColorFinding finding;
};
ColorJob colorJob;
DearLook colorLook;

// Windows that sit above a browser without being one: the shell, tool tips,
// dialogs and the on-screen tools of common desktop utilities.
constexpr const char* kExcludedClasses[] = {
    "ThumbnailClass",
    "Button",
    "Shell_TrayWnd",
    "Progman",
    "SysListView32",
    "SHELLDLL_DefView",
    "SysHeader",
    "CabinetWClass",
    "Desktop User Picture",
    "DV2ControlHost",
    "SideBar",
    "tooltips_class",
    "WorkerW",
    "Internet Explorer_Hidden",
    "ComboLBox",
    "ThumbnailStackClass",
    "#32770",
    "libBRDlg",
    "TCallMonitorForm",
    "HwndWrapper",
    "WindowsForms",
    "ACMON",
    "YahooBuddyMain",
    "ROCKETDOCK",
    "wndclass NumLock OSD",
    "BasicWindow",
    "TStarForm",
    "RfFloatingBar",
    "TForm1",
    "Afx:0000000000400000:0",
    "CompatWindowDesktop",
    "StartMenuSearchPane",
    "MagnifierWindow",
    "SymHTMLDialog",
    "Windows.UI.Core.CoreWindow",
    "PokkiSimpleAppClass",
    "OSKMainClass",
    "CisMainWizard",
    "OtakuSoftware",
    "Qt5QWindow",
};
static_assert(std::size(kExcludedClasses) == 40);

// Each browser family with the class of the child window that shows the page.
struct BrowserFamily {
  const char* topLevel;
  const char* pageArea;  // null: measured on the window's picture
};
constexpr BrowserFamily kBrowserFamilies[] = {
    {"IEFrame", "Internet Explorer_Server"},
    {"Chrome_WidgetWin_1", "Chrome_RenderWidgetHostHWND"},
    // Firefox's content window has the class of its frame.
    {"MozillaWindowClass", "MozillaWindowClass"},
};

constexpr int kPageWidth = 848;
constexpr int kPageHeight = 600;
// A window that showed the game and then shows no anchor this long has most
// likely been zoomed: its zoom is reset once more.
constexpr std::uint32_t kZoomRecheckMs = 5000;
constexpr int kZoomInKey = 0xBB;   // the plus key of the main keyboard
constexpr int kZoomOutKey = 0xBD;  // its minus key

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsCandidate(Desktop& desktop, WindowHandle w) {
  if (!desktop.IsVisible(w) || desktop.IsMinimized(w)) return false;
  const std::string title = desktop.Title(w, 250);
  if (title.empty()) return false;
  const std::string className = desktop.ClassName(w, 100);
  for (const char* excluded : kExcludedClasses) {
    if (Contains(className, excluded)) return false;
  }
  if (Contains(title, "Microsoft Store")) return false;
  Rect r;
  if (!desktop.WindowRect(w, &r)) return false;
  return r.Width() > 450 && r.Height() > 400;
}

const BrowserFamily* FamilyOf(const std::string& className) {
  for (const BrowserFamily& family : kBrowserFamilies) {
    if (Contains(className, family.topLevel)) return &family;
  }
  // Chromium and Firefox on X11, by WM_CLASS: no page-area window.
  static constexpr BrowserFamily kWindowless{"", nullptr};
  return IsWindowlessPageBrowser(className) ? &kWindowless : nullptr;
}

bool IsUsableWindow(Desktop& desktop, WindowHandle w) {
  return w != 0 && desktop.IsWindow(w) && desktop.IsVisible(w) && !desktop.IsMinimized(w) &&
         w != desktop.DesktopWindow();
}

void SendKey(Desktop& desktop, int virtualKey, bool up) {
  KeyInput key;
  key.virtualKey = static_cast<std::uint16_t>(virtualKey);
  key.flags = up ? key_flags::KeyUp : 0;
  desktop.SendInput(Input::Key(key));
}

// Device pixels of n page pixels at a scale: the page area must hold them all.
int PageExtent(int n, double scale) {
  return scale == 1.0 ? n : static_cast<int>(std::ceil(n * scale - 1e-6));
}

// The screen rectangle of the window that shows the page, where the browser
// has one.
bool PageAreaWindowRect(WindowHandle window, const BrowserFamily* family, Rect* page) {
  if (family == nullptr || family->pageArea == nullptr) return false;
  const WindowHandle child = FindChildByClass(window, {family->pageArea}, {}, false);
  return child != 0 && CurrentDesktop().WindowRect(child, page);
}

// The page area's top-left in the window's capture, where its own window
// tells it (else the finders search the pixel phase).
bool PageOriginInCapture(WindowHandle window, const BrowserFamily* family, const Rect& rect,
                         Point* origin) {
  Rect p;
  if (!PageAreaWindowRect(window, family, &p)) return false;
  *origin = {p.left - rect.left, p.top - rect.top};
  return true;
}

// Whether a scale measured on the capture is taken. While the zoom is being
// stepped every measurement is. Otherwise one within a hair of the scale in
// force is that scale (the mapping in force stays); on a page that showed
// the game another is taken when the last capture measured it too.
bool TakeMeasuredScale(WindowHandle window, double scale) {
  if (memory.prep.Stepper().Active() || scale == PageScale.scale) return true;
  const bool inForce = NearScale(scale, PageScale.scale);
  const bool again = memory.heldBefore != 0 && NearScale(scale, memory.heldBefore);
  const bool taken = !inForce && (window != memory.gameShownIn || again);
  if (!inForce && !taken) memory.heldScale = scale;
  memory.measurementSetAside = !taken;
  return taken;
}

// The page area's screen rectangle: its own window's, or on X11 (no such
// window) measured on the last picture of the window from the home icon.
bool PageAreaRect(WindowHandle window, const BrowserFamily* family, const Rect& rect, Rect* page) {
  if (family != nullptr && family->pageArea != nullptr) {
    return PageAreaWindowRect(window, family, page);
  }
  if (!HomeIconSeen) return false;
  const CxImage* device = DeviceSnapshot != nullptr ? DeviceSnapshot.get() : GameSnapshot.get();
  return PageAreaFromPicture(device, rect, PageToDevice(HomeIconPoint), page, PageScale.scale);
}

int AdoptScale(WindowHandle window, Bitmap device, const ScaleFinding& finding, Point* found);

// A scale measured a hair off the one in force while the zoom is not being
// stepped: the page at the scale in force, which a real browser draws a
// little unlike ours (and after a resize at another phase).
bool HairOffScaleInForce(double scale) {
  return !memory.prep.Stepper().Active() && scale != PageScale.scale &&
         NearScale(scale, PageScale.scale);
}

// The capture in device pixels looked at again when nothing was found at the
// page's last scale: at 1:1 first, then at any other scale. The snapshot is
// made anew under what was found, and the anchor searched there; returns its
// screen code, 0 when only the home icon (or nothing) was found.
int Remeasure(WindowHandle window, const BrowserFamily* family, const Rect& rect, bool atAnyScale,
              Point* found, bool* measured = nullptr, bool withHome = false,
              ScaleRange range = {}) {
  const bool scaled = !PageScale.IsIdentity();
  // While scaled GameSnapshot holds the page pixels and DeviceSnapshot the
  // capture; both go back as they were when nothing new is found.
  Bitmap page = scaled ? std::move(GameSnapshot) : nullptr;
  Bitmap device = scaled ? std::move(DeviceSnapshot) : std::move(GameSnapshot);
  auto keep = [&] {
    GameSnapshot = scaled ? std::move(page) : std::move(device);
    if (scaled) DeviceSnapshot = std::move(device);
    return 0;
  };
  if (device == nullptr) return keep();
  const Size size = BitmapSize(device.get());
  const ItemRect area{0, 0, size.width - 1, size.height - 1};
  if (scaled) {
    // Back at 1:1 (a zoom reset, another monitor): today's search on the capture.
    GameSnapshot = std::move(device);
    Point icon;
    const bool home = FindHomeIcon(window, size.width, &icon);
    const int state = FindAnchor(window, area, found);
    // The loose home icon may pass at a near scale; the anchor may not.
    if (state != 0 || (home && !HomeIconSeen)) {
      if (measured != nullptr) *measured = true;
      PageScale = {};
      LogPageScale(100);
      HomeIconSeen = home;
      if (home) HomeIconPoint = icon;
      return state;
    }
    device = std::move(GameSnapshot);
  }
  // A part of the page may be drawn at a phase of its own (real Chromium at
  // 7/6 draws the end panel a sixth of a device pixel off the board): at the
  // scale in force the phase is looked for as well, at once when the anchor
  // goes (well before a lost page would have its zoom reset) and whenever
  // the page is measured.
  const bool phaseLook = scaled && (atAnyScale || memory.missStreak == 1);
  if (!atAnyScale && !phaseLook) return keep();
  Point origin;
  const bool originKnown = PageOriginInCapture(window, family, rect, &origin);
  ScaleFinding finding;
  const bool home = withHome || !HomeIconSeen;
  const bool seen = atAnyScale && MeasurePageScale(*device, originKnown ? &origin : nullptr, area,
                                                   home, &finding, 0, range);
  if (!seen && !(phaseLook && (originKnown || !atAnyScale) &&
                 MeasurePageScale(*device, nullptr, area, home, &finding, PageScale.scale))) {
    return keep();
  }
  if (HairOffScaleInForce(finding.mapping.scale)) {
    // Looked for at the scale in force.
    ScaleFinding atScale;
    if (MeasurePageScale(*device, originKnown ? &origin : nullptr, area, home, &atScale,
                         PageScale.scale)) {
      finding = atScale;
    }
  }
  if (!TakeMeasuredScale(window, finding.mapping.scale)) return keep();
  if (measured != nullptr) *measured = true;
  return AdoptScale(window, std::move(device), finding, found);
}

// Reads the page anew at the scale just measured on its device capture.
int AdoptScale(WindowHandle window, Bitmap device, const ScaleFinding& finding, Point* found) {
  // The page of a window that showed the game at another scale has been
  // zoomed (not by our own steps): its zoom goes back where Ctrl+0 puts it,
  // as a page without an anchor would, but the game is read at its new scale
  // meanwhile.
  if (finding.mapping.scale != PageScale.scale && window == memory.gameShownIn &&
      !memory.prep.Stepper().Active()) {
    memory.prep.ResetAgain("zoomed");
  }
  PageScale = finding.mapping;
  LogPageScale(ScalePercent(PageScale.scale));
  SetPageCapture(std::move(device), nullptr);
  if (GameSnapshot == nullptr) return 0;
  Point icon;
  HomeIconSeen = FindHomeIcon(window, BitmapSize(GameSnapshot.get()).width, &icon);
  if (HomeIconSeen) HomeIconPoint = icon;
  if (finding.state == 7) return 0;
  const Point c = finding.centre;
  return FindAnchor(window, {c.x - 25, c.y - 25, c.x + 25, c.y + 25}, found);
}

// The page's frame in the browser window (window size less the page area),
// where it can be told.
Size BrowserFrame(WindowHandle window, const BrowserFamily* family, const Rect& rect) {
  Rect p;
  if (!PageAreaRect(window, family, rect, &p)) return {};
  return {rect.Width() - p.Width(), rect.Height() - p.Height()};
}

// Ctrl with `key`, pressed and released.
void SendControlKey(Desktop& desktop, int key) {
  SendKey(desktop, virtual_keys::Control, false);
  SendKey(desktop, key, false);
  SendKey(desktop, key, true);
  SendKey(desktop, virtual_keys::Control, true);
}

void PressZoomKey(Desktop& desktop, bool in) {
  SendControlKey(desktop, in ? kZoomInKey : kZoomOutKey);
  memory.fruitless.clear();
}

// One step of the zoom stepping on the scale just measured: presses the next
// key (when it may: the game in front, no hint move running) or ends it.
// False while the page is not to be read or played: a step is under way, or
// the page fits at no step.
// unseen: the page was not found after the last step (too small to read).
bool StepZoom(WindowHandle window, const BrowserFamily* family, const Rect& rect, bool mayPress,
              bool unseen) {
  Desktop& desktop = CurrentDesktop();
  const Size frame = BrowserFrame(window, family, rect);
  const Rect work = desktop.WorkArea(window);
  const Size page = PageAreaAt(PageScale.scale);
  const Size need{page.width + frame.width, page.height + frame.height};
  const bool fits = need.width <= work.Width() && need.height <= work.Height();
  const int percent = ScalePercent(PageScale.scale);
  if (!memory.prep.Stepper().Active()) {
    // It did not fit at any step; a larger work area, or the user's zoom,
    // may change that, and then the zoom is prepared anew.
    if (!fits) return false;
    memory.prep.FitsAgain();
    return true;
  }
  // The verdict on this measurement is taken when it can be acted on: an end
  // of the stepping presses nothing, so only a key waits for the game in front.
  ZoomStepper& stepper = memory.prep.Stepper();
  ZoomStepper next = stepper;
  const ZoomStepper::Key key =
      unseen ? next.Measured(0.0, false) : next.Measured(PageScale.scale, fits);
  if (key != ZoomStepper::Key::None && !mayPress) {
    if (unseen) memory.prep.MeasureAgain("unseen");
    return false;
  }
  stepper = next;
  if (key == ZoomStepper::Key::None) {
    if (stepper.CannotFit()) {
      LogPageCannotFit(percent, need.width, need.height, work.Width(), work.Height());
      memory.prep.CannotFit();
      return false;
    }
    if (stepper.Presses() > 0) {
      LogZoomSet(ScalePercent(stepper.StartScale()), percent, stepper.Presses());
    }
    memory.prep.StepsDone(window);
    return true;
  }
  const bool in = key == ZoomStepper::Key::ZoomIn;
  LogZoomStep(in, percent);
  PressZoomKey(desktop, in);
  memory.prep.StepPressed(in, desktop.TickCount(), memory.pageLook);
  return false;
}

// A fingerprint of a picture's rows from firstRow on, every rowStep-th.
std::uint64_t PictureLook(const CxImage* picture, int firstRow, int rowStep) {
  if (picture == nullptr || !picture->IsValid()) return 0;
  // Four lanes: one multiply chain would wait on itself at every word.
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t lane[4] = {1469598103934665603ull, 1, 2, 3};
  const std::size_t bytes =
      static_cast<std::size_t>(picture->Width()) * picture->BitsPerPixel() / 8;
  auto word = [](const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  for (int y = firstRow; y < picture->Height(); y += rowStep) {
    const std::uint8_t* row = picture->RowFromTop(y);
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
      for (int k = 0; k < 4; ++k) lane[k] = (lane[k] ^ word(row + i + 8 * k)) * kPrime;
    }
    for (; i + 8 <= bytes; i += 8) lane[0] = (lane[0] ^ word(row + i)) * kPrime;
  }
  std::uint64_t h = lane[0];
  for (int k = 1; k < 4; ++k) h = (h ^ lane[k]) * kPrime;
  return h;
}

// A fingerprint of the window's lower two thirds as captured: the browser's
// own zoom bubble and icon, drawn at once, are above them.
std::uint64_t LowerPartLook(const CxImage* picture) {
  return picture == nullptr ? 0 : PictureLook(picture, picture->Height() / 3, 2);
}

// The display's colours: checked on the known pixels when the anchor comes
// back (and on every cycle while a model is in force), learned anew when
// they do not fit or when no anchor is found. Returns the screen code as the
// cycle should take it: 0 while the colours are not understood.
int TakeDisplayColors(WindowHandle window, const CxImage& taken, int state, Point* found);

int FollowDisplayColors(WindowHandle window, const BrowserFamily* family, const Rect& rect,
                        int state, Point* found) {
  const CxImage* shown = DeviceSnapshot != nullptr ? DeviceSnapshot.get() : GameSnapshot.get();
  if (shown == nullptr) return state;
  const CxImage* taken = CaptureAsTaken(shown);
  if (state != 0 && DisplayColorsFit(*taken, PageScale, state, *found)) {
    DisplayColorsNotUnderstood = false;
    return state;
  }
  if (state == 0 && DisplayColors.IsIdentity() && HomeIconSeen) {
    // The portal's icon in exactly its own colours: the display shows sRGB
    // and the page simply has no anchor; the search over the picture is dear.
    const int saved = MatchTolerance;
    MatchTolerance = 0;
    Point p;
    const Point h = HomeIconPoint;
    const bool asIs =
        LocateResource(window, 988, &p, h.x - 15, h.y - 15, h.x + 15, h.y + 15, false, false);
    MatchTolerance = saved;
    if (asIs) return 0;
  }
  Point origin;
  const bool originKnown = PageOriginInCapture(window, family, rect, &origin);
  if (colorLook.Done(CurrentDesktop().KeepsVirtualTime())) {
    colorLook.Taken();
    // Learned on an earlier capture of the same window and size: taken for
    // this one. Another window's or size's is not.
    if (colorJob.window == window && colorJob.look.size == BitmapSize(taken)) {
      return TakeDisplayColors(window, *taken, state, found);
    }
  }
  const LocatorMemory::ColorLook look{PictureLook(taken, 0, 1), BitmapSize(taken), originKnown,
                                      originKnown ? origin : Point{}, PageScale.scale};
  if (look == memory.noAnchorLook || colorLook.Pending()) return state;
  colorJob.picture = *taken;
  colorJob.originKnown = originKnown;
  colorJob.origin = origin;
  colorJob.scale = PageScale.scale;
  colorJob.window = window;
  colorJob.look = look;
  colorLook.Start([] {
    colorJob.learning =
        LearnDisplayColors(colorJob.picture, colorJob.originKnown ? &colorJob.origin : nullptr,
                           &colorJob.finding, colorJob.scale);
  });
  return state;
}

// What the colour look learned, applied to this cycle's capture as taken.
int TakeDisplayColors(WindowHandle window, const CxImage& taken, int state, Point* found) {
  const ColorFinding& finding = colorJob.finding;
  switch (colorJob.learning) {
    case ColorLearning::NoAnchor:
      memory.noAnchorLook = colorJob.look;
      return state;
    case ColorLearning::NotUnderstood:
      DisplayColorsNotUnderstood = true;
      return 0;
    case ColorLearning::Learned:
      break;
  }
  const CxImage& picture = taken;
  // The anchor proved only a hair off the scale in force: this capture is
  // not believed, its colours nor its scale.
  if (HairOffScaleInForce(finding.mapping.scale)) {
    return 0;
  }
  DisplayColors = finding.model;
  DisplayColorsNotUnderstood = false;
  Bitmap capture = std::make_unique<CxImage>(picture);
  ApplyDisplayColors(capture);
  if (finding.mapping.scale != PageScale.scale) LogPageScale(ScalePercent(finding.mapping.scale));
  PageScale = finding.mapping;
  // Page pixels made under other colours are not kept.
  DeviceSnapshot.reset();
  if (PageScale.IsIdentity()) {
    GameSnapshot = std::move(capture);
  } else {
    SetPageCapture(std::move(capture), nullptr);
  }
  if (GameSnapshot == nullptr) return 0;
  Point icon;
  HomeIconSeen = FindHomeIcon(window, BitmapSize(GameSnapshot.get()).width, &icon);
  if (HomeIconSeen) HomeIconPoint = icon;
  const Point c = finding.anchor;
  return FindAnchor(window, {c.x - 25, c.y - 25, c.x + 25, c.y + 25}, found);
}

}  // namespace

bool ZoomBeingSet() { return memory.prep.Stepper().Active(); }
PrepState PagePrepState() { return memory.prep.State(); }
bool PageDoesNotFit() { return memory.prep.Stepper().CannotFit(); }
void NotePortalPageInSight(WindowHandle window) { memory.portalPageInSight = window; }

void ResetLocatorState() {
  colorLook.Wait();
  RememberedWindow = 0;
  AnchorLocked = false;
  SearchSector = 0;
  HomeIconSeen = false;
  HomeIconPoint = {};
  SizedWindow = 0;
  SizedHomePoint = {};
  PlayWindow = 0;
  memory = LocatorMemory{};
  ZoomResetPending = false;
  PageScale = {};
  DeviceSnapshot.reset();
  SpareCapture.reset();
  ResetDisplayColors();
}

std::vector<WindowHandle> CollectCandidateWindows() {
  Desktop& desktop = CurrentDesktop();
  std::vector<WindowHandle> result;
  for (WindowHandle w : desktop.TopLevelWindows()) {
    if (IsCandidate(desktop, w)) result.push_back(w);
  }
  return result;
}

WindowHandle FindChildByClass(WindowHandle parent, const std::vector<std::string>& include,
                              const std::vector<std::string>& exclude, bool caseSensitive) {
  Desktop& desktop = CurrentDesktop();
  auto fold = [&](const std::string& s) { return caseSensitive ? s : Lower(s); };
  for (WindowHandle child : desktop.Descendants(parent)) {
    const std::string name = fold(desktop.ClassName(child, 16768));
    if (name.empty()) continue;
    const bool all = std::all_of(include.begin(), include.end(),
                                 [&](const std::string& s) { return Contains(name, fold(s)); });
    const bool none = std::none_of(exclude.begin(), exclude.end(),
                                   [&](const std::string& s) { return Contains(name, fold(s)); });
    if (all && none) return child;
  }
  return 0;
}

WindowHandle TopLevelAncestor(WindowHandle window) {
  if (window == 0) return 0;
  Desktop& desktop = CurrentDesktop();
  const WindowHandle root = desktop.DesktopWindow();
  for (int depth = 0; depth < 1000; ++depth) {  // a parent loop must not hang us
    const WindowHandle parent = desktop.Parent(window);
    if (parent == 0 || parent == root) break;
    window = parent;
  }
  return window;
}

Point WindowPointToScreen(WindowHandle window, Point p) {
  Rect r;
  if (!CurrentDesktop().WindowRect(window, &r)) return p;
  return {r.left + p.x, r.top + p.y};
}

bool GameScreen::IsActive() const {
  return IsReady() && CurrentDesktop().ForegroundWindow() == gameWindow;
}

void GameScreen::Activate() {
  // Only a window that has shown the game is brought forward: the front-most
  // window taken on trust may be anything.
  if (gameWindow != 0 && (gameWindow == memory.gameShownIn || gameWindow == PlayWindow)) {
    CurrentDesktop().SetForegroundWindow(gameWindow);
  }
}

bool GameScreen::FindGameWindow() {
  Desktop& desktop = CurrentDesktop();
  const WindowHandle root = desktop.DesktopWindow();
  gameWindow = 0;
  if (PlayActive && PlayWindow != 0) {
    // A play goes on in its own window or not at all.
    if (!IsUsableWindow(desktop, PlayWindow)) return false;
    gameWindow = PlayWindow;
    return true;
  }
  if (IsUsableWindow(desktop, RememberedWindow)) {
    gameWindow = RememberedWindow;
    return true;
  }
  const bool hasAnchor = anchor.x != 0 || anchor.y != 0;
  for (WindowHandle k : CollectCandidateWindows()) {
    if (k == mainWindow_ || k == root) continue;
    gameWindow = k;
    if (hasAnchor && RememberedWindow == 0 && k == memory.previousWindow) {
      // Only the window the anchor was found in, and only when its anchor
      // pixel is its own (nothing covers the game there), is remembered: a
      // window that came in front meanwhile owns that pixel too.
      const Point at = WindowPointToScreen(k, PageToDevice(anchor));
      if (TopLevelAncestor(desktop.WindowFromPoint(at)) == k) RememberedWindow = k;
    }
    if (hasAnchor && RememberedWindow != k) {
      RememberedWindow = 0;
      gameWindow = 0;
      return false;
    }
    break;
  }
  return gameWindow != 0;
}

void GameScreen::CaptureGameWindow(WindowHandle window) {
  Bitmap lastPage = std::move(GameSnapshot);
  Rect r;
  if (!CurrentDesktop().WindowRect(window, &r)) {
    DeviceSnapshot.reset();
    return;
  }
  // At a scale (a capture 2 to 9 times the page's size) the last capture is
  // written over where it changed, as the rows come; under display colours
  // (the capture as taken is kept) it cannot be.
  if (DisplayColors.IsIdentity() && CapturePageOver(CurrentDesktop(), r, lastPage)) {
    return;
  }
  // Otherwise a capture a cycle is made into old memory, not new: at 1:1 into
  // the last one, at a scale into the one before last (the last is compared
  // with it).
  GameSnapshot = PageScale.IsIdentity() ? std::move(lastPage) : std::move(SpareCapture);
  CaptureRegion(CurrentDesktop().DesktopWindow(), r.left, r.top, r.right - 1, r.bottom - 1,
                &GameSnapshot, false);
  ApplyDisplayColors(GameSnapshot);
  // Once per capture the page goes back to the pixels the reader knows.
  if (PageScale.IsIdentity()) {
    DeviceSnapshot.reset();
    SpareCapture.reset();
  } else {
    SetPageCapture(std::move(GameSnapshot), std::move(lastPage));
  }
}

bool LocateCycleRested() { return memory.rested; }

bool GameScreen::LocateGame() {
  memory.rested = false;
  if (IsPrimaryButtonDown()) return AnchorLocked;
  Desktop& desktop = CurrentDesktop();

  // The sized window is kept: minimized or covered for a while, its page is
  // still the portal's when it comes back, perhaps on a page without the
  // home icon. Another window in its place forgets it (below).
  auto lose = [&] {
    HomeIconSeen = false;
    anchor = {};
    AnchorLocked = false;
    return false;
  };
  if (!FindGameWindow()) return lose();

  Rect rect;
  // The window may have closed since it was chosen.
  if (!desktop.WindowRect(gameWindow, &rect)) {
    gameWindow = 0;
    RememberedWindow = 0;
    return lose();
  }
  memory.windowRect = rect;
  if (rect.Width() != memory.previousWindowRect.Width() ||
      rect.Height() != memory.previousWindowRect.Height()) {
    AnchorLocked = false;
  }
  memory.previousWindowRect = rect;

  if (gameWindow != memory.previousWindow) {
    SizedWindow = 0;
    SizedHomePoint = {};
    HomeIconSeen = false;
    AnchorLocked = false;
    memory.prep.NewWindow(desktop.TickCount());
    // Another window's page is measured afresh.
    if (!PageScale.IsIdentity()) LogPageScale(100);
    PageScale = {};
    memory.evidence = 0;
    memory.fruitless.clear();
  }

  const std::string className = desktop.ClassName(gameWindow, 100);
  const BrowserFamily* family = FamilyOf(className);
  const std::uint32_t now = desktop.TickCount();
  const std::string title = desktop.Title(gameWindow, 250);
  // Its buttons where the sized page keeps them: that page was not zoomed.
  if (memory.portalPageInSight != 0 && memory.portalPageInSight == memory.gameShownIn) {
    memory.gameShownTime = now;
    memory.gameShownTitle = title;
  }
  memory.portalPageInSight = 0;
  // Keys and resizes go only into a page that shows the game or its portal,
  // on the last capture or by the title it had then: the user may have
  // switched the window to another tab or site, which keeps its own zoom.
  PagePrep& prep = memory.prep;
  const bool pageIsOurs =
      memory.evidence != 0 || (gameWindow == memory.gameShownIn && title == memory.gameShownTitle);
  if (pageIsOurs) {
    prep.PageBack();
  } else if (gameWindow == memory.gameShownIn) {
    prep.PageLost();
  }
  if (pageIsOurs && !prep.Is(PrepState::ResetDue) && !prep.rearmed && !memory.templateLastCycle &&
      !prep.Stepper().Active() && gameWindow == memory.gameShownIn &&
      now - memory.gameShownTime >= kZoomRecheckMs) {
    prep.ResetAgain("unseen");
    prep.rearmed = true;
  }
  // Auto-play may reset the zoom and size the page (a page it cannot read
  // would stop it for good); a single hint move is left alone.
  const bool mayPrepare = (!PlayActive || !HintPlayActive) && pageIsOurs;
  bool pageMeasured = false;
  bool resizedWhilePlaying = false;
  const bool inFront = desktop.ForegroundWindow() == gameWindow;
  if (prep.Is(PrepState::Restoring) && inFront && mayPrepare) {
    const int steps = prep.RestoreSteps();
    LogZoomRestored(steps);
    for (int i = std::abs(steps); i > 0; --i) PressZoomKey(desktop, steps > 0);
    prep.Restored();
  }
  if (prep.ResetMayGo(now, inFront, mayPrepare)) {
    if (family != nullptr) {
      LogZoomReset();
      SendControlKey(desktop, virtual_keys::Digit0);
      memory.fruitless.clear();
      // A page that showed its anchor at 1:1 is most often where Ctrl+0
      // puts it already: it is measured as soon as it may have been redrawn.
      prep.ResetPressed(now, memory.pageLook, !PageScale.IsIdentity() || !memory.templateLastCycle);
    } else {
      prep.ResetNotForThisWindow();
    }
  } else if (HomeIconSeen && pageIsOurs && desktop.IsWindow(gameWindow) && family != nullptr) {
    // The portal's page: its screens without the game can be told from here
    // on, whether or not its size can be set.
    SizedWindow = gameWindow;
    Rect p;
    // The page's size in device pixels: 848 x 600 page pixels at its scale.
    const int pageWidth = PageExtent(kPageWidth, PageScale.scale);
    const int pageHeight = PageExtent(kPageHeight, PageScale.scale);
    if (PageAreaRect(gameWindow, family, rect, &p)) {
      pageMeasured = p.Width() == pageWidth && p.Height() == pageHeight;
      // While auto-play runs the page is resized only when it shows no game
      // or cannot show all of it: a board or panel in full sight stays where
      // it is for the drags aimed at it.
      const bool tooSmall = p.Width() < pageWidth || p.Height() < pageHeight;
      // Nor while its zoom is being stepped: the size follows the zoom.
      const bool mayResize =
          !memory.prep.Stepper().Active() &&
          (!PlayActive || (!HintPlayActive && (!memory.templateLastCycle || tooSmall)));
      const int target = rect.Width() - p.Width() + pageWidth;
      // A page that is too wide or wrongly tall is first made a little too
      // narrow, so the width is always reached from below.
      auto resize = [&](int width, int height) {
        // A size the desktop refused (Wayland sizes no other program's
        // window) is not asked for again on every cycle.
        const LocatorMemory::Refused asked{gameWindow, {width, height}};
        if (asked == memory.refused) return;
        LogPageResize(width, height);
        if (!desktop.ResizeWindow(gameWindow, width, height)) {
          memory.refused = asked;
          return;
        }
        memory.refused = {};
        resizedWhilePlaying = PlayActive != 0;
        prep.Sizing();
      };
      if (pageMeasured) prep.Sized();
      if (!mayResize) {
        // measured only
      } else if (p.Height() != pageHeight) {
        resize(target - 5, rect.Height() - p.Height() + pageHeight);
      } else if (p.Width() > pageWidth) {
        resize(target - 5, rect.Height());
      } else if (p.Width() < pageWidth) {
        resize(target, rect.Height());
      }
    }
  }
  memory.previousWindow = gameWindow;

  // A window that has shown nothing of the game or its portal for a while is
  // looked at on every fourth cycle only: the user's own work in front (or
  // over the game) costs next to nothing, and a game that comes up there is
  // still seen within two seconds. A play never waits for it.
  // (A sized window covered by another program's is such a window too,
  // though it is taken for a portal page without its icon.)
  const bool quiet = memory.evidence == 0 && !memory.templateLastCycle && !PlayActive &&
                     !prep.Stepper().Active() && !prep.Is(PrepState::Restoring);
  memory.quietCycles = quiet ? memory.quietCycles + 1 : 0;
  // A resting cycle changes nothing: what the last look found stands, and
  // what was read off it.
  if (quiet && memory.quietCycles > kQuietCyclesBeforeResting &&
      memory.quietCycles % kRestingCycleStep != 0) {
    memory.rested = true;
    return AnchorLocked;
  }

  SearchSector = SearchSector >= 7 ? 1 : SearchSector + 1;
  const bool locked = AnchorLocked && ScreenState != 7 && ScreenState != 8;
  if (locked) SearchSector = 7;

  // A zoom key's effect is judged by the capture's age, not by when the
  // cycle gets to it: a busy machine may take half a second between them.
  const std::uint32_t capturedAt = desktop.TickCount();
  CaptureGameWindow(gameWindow);
  if (prep.Is(PrepState::ResetDue) || prep.Stepper().Active()) {
    // As taken: colours learned meanwhile change the corrected picture.
    memory.pageLook = LowerPartLook(
        CaptureAsTaken(DeviceSnapshot != nullptr ? DeviceSnapshot.get() : GameSnapshot.get()));
  }
  memory.heldBefore = memory.heldScale;
  memory.heldScale = 0;
  memory.measurementSetAside = false;
  const CxImage* taken =
      CaptureAsTaken(DeviceSnapshot != nullptr ? DeviceSnapshot.get() : GameSnapshot.get());
  memory.evidence = taken != nullptr ? GameEvidence(*taken) : 0;
  // The dear searches look at a page that shows something of the game or its
  // portal, once for what it shows, or at one being prepared.
  const LocatorMemory::DearKey dearKey{gameWindow, taken != nullptr ? BitmapSize(taken) : Size{},
                                       memory.evidence};
  const bool mayLookDear =
      memory.prep.Stepper().Active() || memory.heldBefore != 0 ||
      (memory.evidence != 0 && std::find(memory.fruitless.begin(), memory.fruitless.end(),
                                         dearKey) == memory.fruitless.end());
  // The page showed the game (an anchor template): keys may go to it while
  // its title stays.
  auto noteGameShown = [&] {
    memory.gameShownIn = gameWindow;
    memory.gameShownTime = desktop.TickCount();
    memory.gameShownTitle = title;
  };
  auto miss = [&] {
    anchor = {};
    MatchTolerance = kDefaultMatchTolerance;
    AnchorLocked = false;
    return false;
  };
  // Without a picture nothing below could be told, not even a portal page.
  // Nor from a page being laid out anew: a move must not be aimed by it.
  if (GameSnapshot == nullptr || resizedWhilePlaying) return miss();
  // The window may have changed size since its rectangle was read (the page
  // sizing above does it on purpose): the areas follow the picture. The next
  // cycle still sees the change and lets go of the lock.
  const Size shot = BitmapSize(GameSnapshot.get());
  const int w = shot.width, h = shot.height;
  ItemRect area;
  if (locked) {
    const Point m = memory.lastMatch;
    area = {m.x - 25, m.y - 25, m.x + 25, m.y + 25};
  } else {
    switch (SearchSector) {
      case 1:
        area = {0, 0, w / 2, h / 2};
        break;
      case 2:
        area = {w / 2, 0, w, h / 2};
        break;
      case 3:
        area = {0, h / 2, w / 2, h};
        break;
      case 4:
        area = {w / 2, h / 2, w, h};
        break;
      case 5:
        area = {w / 2 - 30, 0, w / 2 + 30, h};
        break;
      default:
        area = {0, h / 2 - 30, w, h / 2 + 30};
        break;
    }
  }

  Point icon;
  HomeIconSeen = FindHomeIcon(gameWindow, w, &icon);
  if (HomeIconSeen) HomeIconPoint = icon;
  if (HomeIconSeen && pageMeasured) SizedHomePoint = icon;

  Point found;
  int state = FindAnchor(gameWindow, area, &found);
  memory.missStreak = state == 0 ? memory.missStreak + 1 : 0;
  // A new scale held from the last capture is measured again on this one.
  const bool measure =
      mayLookDear && (memory.missStreak % kMissesBeforeMeasuring == 0 || memory.heldBefore != 0);
  if (state == 0 && (measure || !PageScale.IsIdentity())) {
    // No anchor at the page's last scale: the user may have zoomed, or the
    // window gone to a monitor of another scale. Measured anew; a page back
    // at 1:1 is seen at once.
    state = Remeasure(gameWindow, family, rect, measure, &found);
    if (state != 0) memory.missStreak = 0;
  }
  // Colours found not understood before the last zoom key were another
  // page's (a browser may show the old zoom for a while after the key): once
  // the page is to be measured after the key they are looked at anew, else
  // that verdict would end the stepping at the scale it had.
  const bool zoomDue = prep.MeasureDue(desktop.TickCount(), memory.pageLook);
  const bool zoomLook = zoomDue && DisplayColorsNotUnderstood;
  if (zoomLook) DisplayColorsNotUnderstood = false;
  if (memory.measurementSetAside && !zoomLook) {
    // The colours in force showed the page at the scale measured.
  } else if (zoomLook || colorLook.Pending() ||
             (state == 0 ? measure : !memory.templateLastCycle || !DisplayColors.IsIdentity())) {
    state = FollowDisplayColors(gameWindow, family, rect, state, &found);
    if (state != 0) memory.missStreak = 0;
  }
  // A scale held for the next capture to confirm was something found.
  if (state == 0 && measure && !memory.prep.Stepper().Active() && memory.heldScale == 0) {
    constexpr std::size_t kFruitlessKept = 16;
    if (memory.fruitless.size() >= kFruitlessKept) memory.fruitless.erase(memory.fruitless.begin());
    memory.fruitless.push_back(dearKey);
  }
  if (memory.prep.Stepper().Active() || memory.prep.Stepper().CannotFit()) {
    const std::uint32_t sinceKey = prep.SinceKey(capturedAt);
    bool unseen = false;
    if (zoomDue) {
      // The page after the key, wherever its scale now is; the home icon
      // alone will do (a page cut by the screen may hide every anchor).
      // Colours not understood: nothing on the page is to be believed, the
      // scale included; the stepping ends where it is.
      bool measured = state != 0 || DisplayColorsNotUnderstood;
      const bool homeAtScale = HomeIconSeen;
      if (!measured && PageScale.IsIdentity()) {
        state = FindAnchor(gameWindow, {0, 0, w - 1, h - 1}, &found);
        measured = state != 0;
      }
      // The loose home icon passes at near scales: at 1:1 it is believed only
      // when no other scale shows it, and after a step not at all (it passes
      // on a page one step below 1:1).
      const bool stepped = memory.prep.Stepper().Presses() > 0;
      // After a key the page is at the browser's next step or where it was:
      // looked for there first, at any scale only when that finds nothing.
      const ScaleRange next = memory.prep.Stepper().AfterLastKey();
      if (!measured && !next.Any()) {
        state = Remeasure(gameWindow, family, rect, true, &found, &measured, true, next);
      }
      if (!measured) state = Remeasure(gameWindow, family, rect, true, &found, &measured, true);
      if (measured && state == 0 && homeAtScale && !stepped && DeviceSnapshot != nullptr &&
          NearScale(PageScale.scale, 1.0)) {
        // The icon alone a hair off 1:1 while it passes at 1:1: a page at
        // 1:1 that a real browser draws a little unlike ours.
        GameSnapshot = std::move(DeviceSnapshot);
        PageScale = {};
        LogPageScale(100);
        Point icon;
        HomeIconSeen = FindHomeIcon(gameWindow, BitmapSize(GameSnapshot.get()).width, &icon);
        if (HomeIconSeen) HomeIconPoint = icon;
      }
      if (!measured && PageScale.IsIdentity() && homeAtScale && !stepped) {
        measured = true;
        HomeIconSeen = true;
      }
      if (measured && stepped && PageScale.IsIdentity() && GameSnapshot != nullptr &&
          !DisplayColorsNotUnderstood) {
        // An anchor, or the loose home icon, can pass at 1:1 on the page one
        // step below it: a page of another scale that proves itself is
        // believed first (one within 3 % of 1:1 is the 1:1 page, drawn a
        // little unlike ours).
        Point origin;
        const bool originKnown = PageOriginInCapture(gameWindow, family, rect, &origin);
        const Size seen = BitmapSize(GameSnapshot.get());
        ScaleFinding other;
        if (MeasurePageScale(*GameSnapshot, originKnown ? &origin : nullptr,
                             {0, 0, seen.width - 1, seen.height - 1}, true, &other) &&
            !NearScale(other.mapping.scale, 1.0)) {
          Bitmap device = std::move(GameSnapshot);
          state = AdoptScale(gameWindow, std::move(device), other, &found);
        }
      }
      if (measured) {
        prep.Measured("measured");
      } else if (prep.Stepper().Presses() > 0 && sinceKey >= PagePrep::kUnseenMs) {
        // Not found at any scale it can be read at since a step: as small
        // as that, the step is taken for one too far.
        prep.Measured("unseen");
        unseen = true;
      }
    }
    if (prep.Is(PrepState::Measuring) && sinceKey >= PagePrep::kGiveUpMs) {
      // The page is not to be seen at any scale since the reset: the game is
      // left to the search as it would be without stepping. A page that shows
      // nothing to measure by (a portal page without the home icon, cut by
      // the window at the default zoom) goes back to the zoom the last
      // stepping found for this window, which showed it.
      prep.NothingToMeasure(gameWindow);
    } else if (prep.Is(PrepState::Stepping) && sinceKey >= PagePrep::kGiveUpMs &&
               !(mayPrepare && desktop.ForegroundWindow() == gameWindow)) {
      // A key is due and the game has not been in front for it this long:
      // the page is read where it is, and prepared anew once it is in front.
      prep.KeyWaitedTooLong();
    } else if (prep.Is(PrepState::Measuring) ||
               !StepZoom(gameWindow, family, rect,
                         mayPrepare && desktop.ForegroundWindow() == gameWindow, unseen)) {
      memory.templateLastCycle = state != 0;
      if (state != 0) noteGameShown();
      return miss();
    }
  }
  memory.templateLastCycle = state != 0;
  if (state != 0) {
    noteGameShown();
    memory.fruitless.clear();
    prep.rearmed = false;
    memory.lastMatch = found;
    anchor = found;
    SetItemRects();
    AnchorLocked = true;
    ScreenState = state;
    MatchTolerance = kDefaultMatchTolerance;
    return true;
  }

  // On a display whose colours are not understood nothing is taken for the
  // portal's page either: its buttons are not clicked on a guess.
  if (DisplayColorsNotUnderstood) return miss();
  if (SizedWindow != 0 && desktop.IsWindow(SizedWindow)) {
    // The portal's buttons sit where they were while the page had its size.
    const bool sizedPoint = SizedHomePoint.x != 0 || SizedHomePoint.y != 0;
    anchor = sizedPoint ? SizedHomePoint : HomeIconPoint;
    SetItemRects();
    AnchorLocked = true;
    ScreenState = HomeIconSeen ? 7 : 8;
    MatchTolerance = kDefaultMatchTolerance;
    return true;
  }
  return miss();
}

bool FindHomeIcon(WindowHandle window, std::int32_t width, Point* found) {
  const int saved = MatchTolerance;
  MatchTolerance = kHomeIconTemplate.tolerance;
  const bool seen = LocateResourceLoose(window, kHomeIconTemplate.id, found, width - 60, 70, width,
                                        375, false, false, kHomeIconTemplate.looseShare);
  MatchTolerance = saved;
  return seen;
}

int FindAnchor(WindowHandle window, ItemRect area, Point* found) {
  for (const ScreenTemplate& a : kAnchorTemplates) {
    MatchTolerance = a.tolerance;
    if (LocateResource(window, a.id, found, area.left, area.top, area.right, area.bottom, false,
                       false)) {
      return a.state;
    }
  }
  return 0;
}
