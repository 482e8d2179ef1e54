#include "game/browser/fake_browser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/window_image.h"

namespace quarro {

namespace {

// Keys as Windows names them.
constexpr int kLeftControl = 0xA2;
constexpr int kRightControl = 0xA3;
constexpr int kNumpad0 = 0x60;
constexpr int kNumpadAdd = 0x6B;
constexpr int kNumpadSubtract = 0x6D;

// The page area: draws the page and hands the mouse and keys to the browser.
class PageAreaWindow : public FakeWindow {
 public:
  explicit PageAreaWindow(FakeBrowser* browser) : browser_(browser) {}

 protected:
  void OnMouse(const FakeMouseEvent& event) override { browser_->PageMouse(event); }
  // Keys reach the browser whichever of its windows has the focus.
  void OnKey(const FakeKeyEvent& event) override { browser_->PageKey(event); }
  void Paint(CxImage& surface) override { browser_->PaintPage(surface); }

 private:
  FakeBrowser* browser_;
};

// Copies the w x h block at (sx, sy) of from to (dx, dy) of to, clipped on
// both; pixels the source lacks are left as they are.
void CopyBlock(const CxImage& from, int sx, int sy, CxImage& to, int dx, int dy, int w, int h) {
  for (int y = 0; y < h; ++y) {
    const int fy = sy + y, ty = dy + y;
    if (fy < 0 || fy >= from.Height() || ty < 0 || ty >= to.Height()) continue;
    const int x0 = std::max({0, -sx, -dx});
    const int x1 = std::min({w, from.Width() - sx, to.Width() - dx});
    if (x1 <= x0) continue;
    std::memcpy(to.RowFromTop(ty) + 3 * (dx + x0), from.RowFromTop(fy) + 3 * (sx + x0),
                std::size_t(3) * (x1 - x0));
  }
}

int OpeningZoom(const BrowserOptions& o) {
  if (o.zoomPercent > 0) return o.zoomPercent;
  if (o.profile != nullptr && o.profile->siteZoom > 0) return o.profile->siteZoom;
  return o.defaultZoom;
}

View FrameView(const BrowserOptions& o) {
  View view;
  view.page = o.page;
  view.frameTop = FrameTopOf(o.family);
  view.displayScale = o.displayScale;
  return view;
}

}  // namespace

FakeBrowser::FakeBrowser(BrowserOptions options)
    : options_(options),
      session_(SessionOptions{.seed = options.seed,
                              .zoomPercent = OpeningZoom(options),
                              .page = options.page,
                              .shortGames = options.shortGames,
                              .frameTop = FrameTopOf(options.family),
                              .displayScale = options.displayScale,
                              .defaultZoom = options.defaultZoom,
                              .family = options.family,
                              .anim = options.anim,
                              .arrivals = options.arrivals}) {
  if (options.screen != Screen::Board || options.variant != 0 || !options.homeIcon) {
    session_.Show(options.screen, options.variant, options.homeIcon);
  }
}

void FakeBrowser::OnCreate() {
  const Rect r = ScreenRect();
  const int side = FrameSide();
  const Rect area{side, FrameTop(), r.Width() - side, r.Height() - side};
  WindowParams params;
  params.title = "";
  FakeWindow* parent = this;
  params.rect = area;
  if (const char* host = PageHostClassOf(options_.family)) {
    params.className = host;
    host_ = &Owner().AddChild(*this, params);
    parent = host_;
    params.rect = {0, 0, area.Width(), area.Height()};
  }
  params.className = PageClass(options_.family);
  page_ = &Owner().AddChild<PageAreaWindow>(*parent, params, this);
  page_->SetCapturesDrags(true);
}

void FakeBrowser::OnResize(Size size) {
  if (page_ == nullptr) return;
  const int side = FrameSide();
  const Rect area{side, FrameTop(), size.width - side, size.height - side};
  if (host_ != nullptr) {
    host_->SetPlacedRect(area);
    page_->SetPlacedRect({0, 0, area.Width(), area.Height()});
  } else {
    page_->SetPlacedRect(area);
  }
  session_.SetPageSize({area.Width(), area.Height()});
  if (otherSite_) ++otherSiteResizes_;
  Follow();
}

void FakeBrowser::OnKey(const FakeKeyEvent& event) {
  const int vk = event.virtualKey;
  if (vk == virtual_keys::Control || vk == kLeftControl || vk == kRightControl) {
    controlDown_ = event.down;
    return;
  }
  if (!event.down || !controlDown_) return;
  const bool zoomKey = vk == virtual_keys::Digit0 || vk == kNumpad0 || vk == kZoomInKey ||
                       vk == kNumpadAdd || vk == kZoomOutKey || vk == kNumpadSubtract;
  if (otherSite_) {
    // That site keeps a zoom of its own; the game's stays.
    otherSiteKeys_ += zoomKey;
    return;
  }
  if (zoomKey && options_.zoomRedrawMs > 0) {
    if (!zoomDrawing_) beforeZoom_ = Picture();
    zoomDrawing_ = true;
    zoomShownAt_ = Owner().TickCount() + options_.zoomRedrawMs;
  }
  if (vk == virtual_keys::Digit0 || vk == kNumpad0) {
    session_.ResetZoom();
  } else if (vk == kZoomInKey || vk == kNumpadAdd) {
    session_.StepZoom(+1);
  } else if (vk == kZoomOutKey || vk == kNumpadSubtract) {
    session_.StepZoom(-1);
  }
  Follow();
}

void FakeBrowser::UserKey(int virtualKey, bool down) { OnKey({virtualKey, down, 0}); }

void FakeBrowser::UserZoomKeys(int steps) {
  const int key = steps > 0 ? kZoomInKey : kZoomOutKey;
  UserKey(virtual_keys::Control, true);
  for (int i = 0; i < std::abs(steps); ++i) {
    UserKey(key, true);
    UserKey(key, false);
  }
  UserKey(virtual_keys::Control, false);
}

void FakeBrowser::UserZoomReset() {
  UserKey(virtual_keys::Control, true);
  UserKey(virtual_keys::Digit0, true);
  UserKey(virtual_keys::Digit0, false);
  UserKey(virtual_keys::Control, false);
}

void FakeBrowser::UserWheelZoom(int notches) {
  for (int i = 0; i < std::abs(notches); ++i) session_.StepZoom(notches > 0 ? +1 : -1);
  Follow();
}

void FakeBrowser::ResizePage(Size page) {
  Resize(page.width + 2 * FrameSide(), page.height + FrameTop() + FrameSide());
}

void FakeBrowser::Show(Screen screen, int variant, bool homeIcon) {
  session_.Show(screen, variant, homeIcon);
  Follow();
}

void FakeBrowser::SetGame(const Game& game) {
  session_.SetGame(game);
  Follow();
}

void FakeBrowser::Tick() { session_.SetTime(Owner().TickCount()); }

const Session& FakeBrowser::CurrentSession() {
  Tick();
  Follow();
  return session_;
}

void FakeBrowser::Follow() {
  if (options_.profile != nullptr) {
    const int zoom = ZoomPercent();
    options_.profile->siteZoom = zoom == options_.defaultZoom ? 0 : zoom;
  }
  if (session_.Revision() == seenRevision_) return;
  seenRevision_ = session_.Revision();
  Repaint();
}

void FakeBrowser::Repaint() {
  Invalidate();
  if (page_ != nullptr) page_->Invalidate();
}

const CxImage& FakeBrowser::Picture() {
  Tick();
  if (pictureRevision_ != session_.Revision()) {
    if (ToImage(session_.Render(), &picture_)) {
      if (options_.displayColors) options_.displayColors(picture_);
      pictureRevision_ = session_.Revision();
    }
  }
  return picture_;
}

const CxImage& FakeBrowser::Shown() {
  if (zoomDrawing_ && static_cast<std::int32_t>(Owner().TickCount() - zoomShownAt_) < 0) {
    // Painted again on every look until the key's page is drawn.
    Repaint();
    return beforeZoom_;
  }
  zoomDrawing_ = false;
  // A moving game is drawn afresh at every look, at the look's moment.
  if (session_.Speed() != AnimSpeed::None) Repaint();
  return Picture();
}

void FakeBrowser::ShowOtherSite(bool shown) {
  if (shown == otherSite_) return;
  otherSite_ = shown;
  if (shown) gameTitle_ = Title();
  SetTitle(shown ? "Example News - Today's Headlines" : gameTitle_);
  Repaint();
}

namespace {

// An ordinary page: white, lines of dark text, and a clock that ticks.
void PaintOtherSite(CxImage& surface, std::uint32_t now) {
  const int tick = static_cast<int>(now / 500);
  for (int y = 0; y < surface.Height(); ++y) {
    std::uint8_t* row = surface.RowFromTop(y);
    const int line = y / 22;
    const int textEnd = y % 22 < 13 ? std::min(surface.Width(), 60 + (line * 37) % 700) : 0;
    const int clockEnd = y < 40 ? std::min(surface.Width(), 20 + 8 * (1 + tick % 6)) : 0;
    for (int x = 0; x < surface.Width(); ++x) {
      const bool ink =
          (x < textEnd && (x / 6 + line) % 7 != 0) || (x >= 20 && x < clockEnd && x % 8 < 6);
      const std::uint8_t v = ink ? 0x22 : 0xFF;
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
  }
}

}  // namespace

void FakeBrowser::Paint(CxImage& surface) {
  CopyBlock(Shown(), 0, 0, surface, 0, 0, surface.Width(), surface.Height());
  if (!otherSite_) return;
  const Point origin = PageOrigin();
  Rect area{origin.x, origin.y, surface.Width() - FrameSide(), surface.Height() - FrameSide()};
  CxImage page;
  if (!page.Create(area.Width(), area.Height(), 24)) return;
  PaintOtherSite(page, Owner().TickCount());
  CopyBlock(page, 0, 0, surface, origin.x, origin.y, page.Width(), page.Height());
}

void FakeBrowser::PaintPage(CxImage& surface) {
  if (otherSite_) {
    PaintOtherSite(surface, Owner().TickCount());
    return;
  }
  const Point origin = PageOrigin();
  CopyBlock(Shown(), origin.x, origin.y, surface, 0, 0, surface.Width(), surface.Height());
}

void FakeBrowser::PageMouse(const FakeMouseEvent& event) {
  if (otherSite_) {
    otherSiteClicks_ += event.kind == FakeMouseEvent::Kind::Press;
    return;
  }
  const Point origin = PageOrigin();
  const Point at{event.local.x + origin.x, event.local.y + origin.y};
  Tick();
  if (event.kind == FakeMouseEvent::Kind::Move) {
    session_.PointerMove(at);
    return;
  }
  if (event.button != FakeMouseEvent::Button::Left) return;
  if (event.kind == FakeMouseEvent::Kind::Press) {
    session_.Press(at);
  } else if (event.kind == FakeMouseEvent::Kind::Release) {
    session_.Release(at);
    Follow();
  }
}

FakeBrowser& AddFakeBrowser(FakeDesktop& desktop, Point topLeft, const BrowserOptions& options,
                            const std::string& title) {
  WindowParams params;
  params.className = FakeBrowser::TopLevelClass(options.family);
  params.title = title;
  const Size outer = WindowSizeOf(FrameView(options));
  params.rect = {topLeft.x, topLeft.y, topLeft.x + outer.width, topLeft.y + outer.height};
  return desktop.AddWindow<FakeBrowser>(params, options);
}

}  // namespace quarro
