// The fake browser in each family it presents: the windows a program finds,
// the frame above the page, the zoom keys, and the board read back by the
// assistant's own locator and reader.
#include "game/browser/fake_browser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "game/policy.h"
#include "game/window_image.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_screen_on_failure.h"
#include "screen/game_screen.h"
#include "settings/settings.h"

namespace quarro {
namespace {

struct Family {
  BrowserFamily family;
  const char* name;
  const char* topClass;
  const char* pageClass;
  int frameTop;
};
constexpr Family kFamilies[] = {
    {BrowserFamily::Chrome, "chrome", "Chrome_WidgetWin_1", "Chrome_RenderWidgetHostHWND", 84},
    {BrowserFamily::Firefox, "firefox", "MozillaWindowClass", "MozillaWindowClass", 74},
    {BrowserFamily::InternetExplorer, "ie", "IEFrame", "Internet Explorer_Server", 96},
};

void PrintTo(const Family& f, std::ostream* out) { *out << f.name; }

class FakeBrowserFamilies : public ::testing::TestWithParam<Family> {
 protected:
  FakeBrowserFamilies() {
    ResetGameScreenState();
    ResetSettingsToDefaults();
  }
  ~FakeBrowserFamilies() override { ResetGameScreenState(); }

  FakeBrowser& AddBrowser(BrowserOptions options = {}) {
    options.family = GetParam().family;
    FakeBrowser& b = AddFakeBrowser(desktop, kAt, options);
    desktop.SetForegroundWindow(b.Handle());
    return b;
  }

  // The descendant of the browser with the page's class, and its rectangle.
  WindowHandle PageWindow(FakeBrowser& browser, Rect* rect) {
    for (WindowHandle w : desktop.Descendants(browser.Handle())) {
      if (desktop.ClassName(w, 100) == GetParam().pageClass) {
        EXPECT_TRUE(desktop.WindowRect(w, rect));
        return w;
      }
    }
    return 0;
  }

  // Presses and releases the left button at two page points, as the user.
  void UserDrag(FakeBrowser& browser, Point fromPage, Point toPage) {
    const Rect r = browser.ScreenRect();
    const Point o = browser.PageOrigin();
    desktop.UserMoveCursor({r.left + o.x + fromPage.x, r.top + o.y + fromPage.y});
    desktop.UserButton(virtual_keys::LeftButton, true);
    desktop.UserMoveCursor({r.left + o.x + toPage.x, r.top + o.y + toPage.y});
    desktop.UserButton(virtual_keys::LeftButton, false);
  }

  static constexpr Point kAt{40, 30};
  // A 4K monitor: the whole page fits on it at 250 %.
  FakeDesktop desktop{{3840, 2160}};
  ScreenOnFailure screenOnFailure{desktop};
};

TEST_P(FakeBrowserFamilies, WindowsHaveTheFamilysClassesAndFrame) {
  const Family& f = GetParam();
  EXPECT_EQ(BrowserFamilyName(f.family), f.name);
  BrowserFamily parsed = BrowserFamily::Chrome;
  EXPECT_TRUE(ParseBrowserFamily(f.name, &parsed));
  EXPECT_EQ(parsed, f.family);

  FakeBrowser& browser = AddBrowser({.anim = AnimSpeed::None});
  EXPECT_EQ(desktop.ClassName(browser.Handle(), 100), f.topClass);
  Rect outer;
  ASSERT_TRUE(desktop.WindowRect(browser.Handle(), &outer));
  EXPECT_EQ(outer, (Rect{kAt.x, kAt.y, kAt.x + 864, kAt.y + f.frameTop + 608}));
  Rect page;
  const WindowHandle w = PageWindow(browser, &page);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(w, browser.PageArea()->Handle());
  EXPECT_EQ(page, (Rect{kAt.x + 8, kAt.y + f.frameTop, kAt.x + 856, kAt.y + f.frameTop + 600}));

  // The page moves down with the frame; what is in it stays where it was.
  const CxImage shot = desktop.Screenshot();
  auto pixel = [&](const CxImage& image, int x, int y) {
    const std::uint8_t* p = image.RowFromTop(y) + 3 * x;
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  CxImage chrome;
  ASSERT_TRUE(RenderWindowImage(browser.GetGame(), View{}, &chrome));
  int differ = 0;
  for (int y = 0; y < kPageHeight; y += 3) {
    for (int x = 0; x < kPageWidth; x += 3) {
      differ += pixel(shot, page.left + x, page.top + y) !=
                pixel(chrome, kPageOrigin.x + x, kPageOrigin.y + y);
    }
  }
  EXPECT_EQ(differ, 0);

  // Resized: the page area follows, under the same frame.
  browser.ResizePage({1000, 700});
  ASSERT_TRUE(desktop.WindowRect(browser.Handle(), &outer));
  EXPECT_EQ(outer.Height(), f.frameTop + 708);
  PageWindow(browser, &page);
  EXPECT_EQ(page, (Rect{kAt.x + 8, kAt.y + f.frameTop, kAt.x + 1008, kAt.y + f.frameTop + 700}));
  EXPECT_EQ(browser.GetView().page, (Size{1000, 700}));
}

TEST_P(FakeBrowserFamilies, DragsLandOnTheCellsUnderThePointer) {
  FakeBrowser& browser = AddBrowser({.anim = AnimSpeed::None});
  for (int zoom : {100, 110}) {
    browser.UserZoomKeys(zoom == 100 ? 0 : 1);
    ASSERT_EQ(browser.ZoomPercent(), zoom);
    // Bottom row, columns 0 and 1, where the zoomed page shows them: from
    // near the cell's lower edge to near the upper one, so a pointer taken a
    // few rows off misses.
    auto at = [&](int col, int dy) {
      const Point c = CellPoint(col, kRows - 1);
      return Point{(c.x - kPageOrigin.x) * zoom / 100, (c.y + dy - kPageOrigin.y) * zoom / 100};
    };
    const std::size_t before = browser.Events().size();
    UserDrag(browser, at(0, 22), at(1, -14));
    ASSERT_EQ(browser.Events().size(), before + 1) << zoom;
    const BrowserEvent& e = browser.Events().back();
    EXPECT_TRUE(e.kind == BrowserEvent::Kind::Move || e.kind == BrowserEvent::Kind::IllegalMove);
    EXPECT_EQ(e.from, (kRows - 1) * kColumns);
    EXPECT_EQ(e.to, (kRows - 1) * kColumns + 1);
  }
}

TEST_P(FakeBrowserFamilies, ZoomKeysAndWheelStepAndReset) {
  FakeBrowser& browser = AddBrowser();
  browser.UserZoomKeys(+1);
  EXPECT_EQ(browser.ZoomPercent(), 110);
  browser.UserZoomKeys(-3);
  EXPECT_EQ(browser.ZoomPercent(), 80);
  browser.UserWheelZoom(+2);
  EXPECT_EQ(browser.ZoomPercent(), 100);
  browser.UserWheelZoom(-1);
  EXPECT_EQ(browser.ZoomPercent(), 90);
  // Plus or minus without Ctrl is typing, not zooming.
  browser.UserKey(FakeBrowser::kZoomInKey, true);
  browser.UserKey(FakeBrowser::kZoomInKey, false);
  EXPECT_EQ(browser.ZoomPercent(), 90);
  browser.UserZoomReset();
  EXPECT_EQ(browser.ZoomPercent(), 100);

  // Keys sent to the desktop reach the browser with the page focused too.
  auto send = [&](int vk, bool down) {
    KeyInput key;
    key.virtualKey = static_cast<std::uint16_t>(vk);
    key.flags = down ? 0 : key_flags::KeyUp;
    desktop.SendInput(Input::Key(key));
  };
  desktop.SetFocus(browser.PageArea());
  send(virtual_keys::Control, true);
  send(FakeBrowser::kZoomOutKey, true);
  send(FakeBrowser::kZoomOutKey, false);
  send(virtual_keys::Control, false);
  EXPECT_EQ(browser.ZoomPercent(), 90);
  send(virtual_keys::Control, true);
  send(virtual_keys::Digit0, true);
  send(virtual_keys::Digit0, false);
  send(virtual_keys::Control, false);
  EXPECT_EQ(browser.ZoomPercent(), 100);
}

// At a display scale and with a default zoom: the frame and page area in
// device pixels, Ctrl+plus and Ctrl+minus through the family's steps, Ctrl+0
// to the default zoom, the site's zoom opened again after a close, and a drag
// on the stretched page landing on the cells it was aimed at.
TEST_P(FakeBrowserFamilies, DisplayScaleDefaultZoomAndRememberedZoom) {
  const Family& f = GetParam();
  const bool firefox = f.family == BrowserFamily::Firefox;
  struct Case {
    double displayScale;
    int defaultZoom;
    int steps;        // Ctrl+plus (> 0) or Ctrl+minus presses
    int chromeZoom;   // where they end, Chrome's and Internet Explorer's list
    int firefoxZoom;  // and Firefox's
  };
  const Case cases[] = {
      {1.0, 100, +3, 150, 133},  {1.25, 90, -2, 75, 67}, {1.5, 110, -3, 80, 80},
      {1.75, 100, +2, 125, 120}, {2.0, 100, -4, 67, 50}, {2.5, 90, +1, 100, 100},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.displayScale) + " default " +
                             std::to_string(c.defaultZoom) + " steps " + std::to_string(c.steps);
    BrowserProfile profile;
    // The whole 848 x 600 CSS page at the default zoom.
    const double scale = c.displayScale * c.defaultZoom / 100.0;
    const Size page{static_cast<int>(std::lround(kPageWidth * scale)),
                    static_cast<int>(std::lround(kPageHeight * scale))};
    FakeBrowser& browser = AddBrowser({.page = page,
                                       .displayScale = c.displayScale,
                                       .defaultZoom = c.defaultZoom,
                                       .profile = &profile});
    EXPECT_EQ(browser.ZoomPercent(), c.defaultZoom) << what;
    const int side = static_cast<int>(std::lround(8 * c.displayScale));
    const int top = static_cast<int>(std::lround(f.frameTop * c.displayScale));
    EXPECT_EQ(browser.ScreenRect(),
              (Rect{kAt.x, kAt.y, kAt.x + page.width + 2 * side, kAt.y + page.height + top + side}))
        << what;
    Rect area;
    ASSERT_NE(PageWindow(browser, &area), 0) << what;
    EXPECT_EQ(area, (Rect{kAt.x + side, kAt.y + top, kAt.x + side + page.width,
                          kAt.y + top + page.height}))
        << what;

    browser.UserZoomKeys(c.steps);
    const int stepped = firefox ? c.firefoxZoom : c.chromeZoom;
    EXPECT_EQ(browser.ZoomPercent(), stepped) << what;
    // Closed and opened again with the same profile: the site's zoom; Ctrl+0
    // from there goes to the default, which is then what opens.
    desktop.DestroyWindow(browser);
    FakeBrowser& again = AddBrowser({.page = page,
                                     .displayScale = c.displayScale,
                                     .defaultZoom = c.defaultZoom,
                                     .profile = &profile});
    EXPECT_EQ(again.ZoomPercent(), stepped) << what;
    again.UserZoomReset();
    EXPECT_EQ(again.ZoomPercent(), c.defaultZoom) << what;
    desktop.DestroyWindow(again);
    FakeBrowser& third = AddBrowser({.page = page,
                                     .displayScale = c.displayScale,
                                     .defaultZoom = c.defaultZoom,
                                     .profile = &profile});
    EXPECT_EQ(third.ZoomPercent(), c.defaultZoom) << what;

    // A drag aimed through the scale lands on the cells it was aimed at.
    third.SetGame(PlayGreedy(c.steps + 20, 3));
    int from = 0, to = 0;
    ASSERT_TRUE(ChooseGreedyMove(third.GetGame(), &from, &to)) << what;
    const std::size_t before = third.Events().size();
    auto aim = [&](int pos) {
      const Point cell = CellPoint(pos % kColumns, pos / kColumns);
      const Point w = ToWindowPoint(
          third.GetView(), {double(cell.x - kPageOrigin.x), double(cell.y - kPageOrigin.y)});
      const Point o = third.PageOrigin();
      return Point{w.x - o.x, w.y - o.y};
    };
    UserDrag(third, aim(from), aim(to));
    ASSERT_EQ(third.Events().size(), before + 1) << what;
    EXPECT_EQ(third.Events().back(), (BrowserEvent{BrowserEvent::Kind::Move, from, to})) << what;
    desktop.DestroyWindow(third);
  }
}

// The assistant finds a zoomed window, resets the zoom with Ctrl+0 (into the
// focused page area), then reads every board exactly, and the end panel.
TEST_P(FakeBrowserFamilies, AssistantResetsTheZoomAndReadsTheGame) {
  FakeBrowser& browser = AddBrowser({.zoomPercent = 125, .anim = AnimSpeed::None});
  desktop.SetFocus(browser.PageArea());
  GameScreen screen;
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(screen.LocateGame());  // zoomed: no anchor
  desktop.RunFor(3100);
  screen.LocateGame();
  EXPECT_EQ(browser.ZoomPercent(), 100);
  ASSERT_FALSE(browser.Events().empty());
  EXPECT_EQ(browser.Events().back().kind, BrowserEvent::Kind::Zoom);

  // The page is read once the browser has had time to redraw it.
  desktop.RunFor(1000);
  bool located = false;
  for (int i = 0; i < 7 && !located; ++i) located = screen.LocateGame();
  ASSERT_TRUE(located);
  EXPECT_EQ(screen.gameWindow, browser.Handle());
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    browser.SetGame(PlayGreedy(seed, static_cast<int>(seed * 3 % 23)));
    EXPECT_EQ(screen.ReadScreen(), browser.ExpectedText()) << "seed " << seed;
  }
  Game over = PlayGreedy(77, 40);
  browser.SetGame(over);
  browser.Show(Screen::PanelA);
  std::string read;
  for (int i = 0; i < 8 && read != browser.ExpectedText(); ++i) read = screen.ReadScreen();
  EXPECT_EQ(read, browser.ExpectedText());
  EXPECT_EQ(screen.ReadFinalScore(), over.Score());
  EXPECT_EQ(screen.ReadTokens(), over.Tokens());
}

// Animated, the page shows the game's timeline on the desktop's virtual
// clock: in motion right after a drop, the game's own board once it has
// played out, and the log says when.
TEST_P(FakeBrowserFamilies, AnimatedGamePlaysOutInVirtualTime) {
  FakeBrowser& browser = AddBrowser({.seed = 7, .anim = AnimSpeed::Normal});
  int from = 0, to = 0;
  ASSERT_TRUE(ChooseGreedyMove(browser.GetGame(), &from, &to));
  auto aim = [&](int pos) {
    const Point c = CellPoint(pos % kColumns, pos / kColumns);
    return Point{c.x - kPageOrigin.x, c.y + 4 - kPageOrigin.y};
  };
  const std::uint32_t t0 = desktop.TickCount();
  UserDrag(browser, aim(from), aim(to));
  ASSERT_EQ(browser.Events().back(), (BrowserEvent{BrowserEvent::Kind::Move, from, to}));
  Rect page;
  PageWindow(browser, &page);
  const Point o = browser.PageOrigin();
  auto pixel = [&](const CxImage& image, int x, int y) {
    const std::uint8_t* p = image.RowFromTop(y) + 3 * x;
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  // Pixels of the board's tiles that differ between a screenshot and a
  // picture of the whole window.
  auto boardDiffers = [&](const CxImage& shot, const CxImage& window) {
    int n = 0;
    for (int y = 66; y < 520; y += 2) {
      for (int x = 290; x < 740; x += 2) {
        n += pixel(shot, page.left + x, page.top + y) != pixel(window, o.x + x, o.y + y);
      }
    }
    return n;
  };
  const CxImage moving = desktop.Screenshot();
  CxImage frame, still;
  ASSERT_TRUE(ToImage(browser.CurrentSession().Render(), &frame));
  EXPECT_EQ(boardDiffers(moving, frame), 0) << "the page shows the session's frame";
  desktop.RunFor(2000);
  const CxImage rest = desktop.Screenshot();
  ASSERT_TRUE(RenderWindowImage(browser.GetGame(), browser.GetView(), &still));
  EXPECT_GT(boardDiffers(moving, still), 100);
  EXPECT_EQ(boardDiffers(rest, still), 0);

  std::uint64_t start = 0, end = 0;
  for (const std::string& line : browser.Log()) {
    unsigned long long at = 0;
    if (std::sscanf(line.c_str(), "anim move start %llu", &at) == 1) start = at;
    if (std::sscanf(line.c_str(), "anim move end %llu", &at) == 1) end = at;
  }
  EXPECT_GE(start, t0);
  EXPECT_GT(end, start + 200);
  EXPECT_LT(end, start + 2000);

  // The pointer resting on a piece makes it glow; the assistant's reader
  // still reads the game's own cells.
  const Rect r = browser.ScreenRect();
  const int resting = (kRows - 1) * kColumns;
  ASSERT_FALSE(browser.GetGame().At(0, kRows - 1).Empty());
  desktop.UserMoveCursor({r.left + o.x + aim(resting).x, r.top + o.y + aim(resting).y});
  desktop.RunFor(600);
  ASSERT_EQ(browser.CurrentSession().MotionAt(browser.CurrentSession().Time()).glowCell, resting);
  GameScreen screen;
  std::string read;
  for (int i = 0; i < 8 && read != browser.ExpectedText(); ++i) read = screen.ReadScreen();
  EXPECT_EQ(read, browser.ExpectedText());
}

INSTANTIATE_TEST_SUITE_P(, FakeBrowserFamilies, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarro
