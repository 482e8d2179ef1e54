#include "game/browser/fake_browser.h"

#include <algorithm>
#include <cstring>

#include "game/window_image.h"

namespace quarro {

namespace {

// The page area: draws the page and hands the mouse to the browser.
class PageAreaWindow : public FakeWindow {
 public:
  explicit PageAreaWindow(FakeBrowser* browser) : browser_(browser) {}

 protected:
  void OnMouse(const FakeMouseEvent& event) override { browser_->PageMouse(event); }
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

}  // namespace

FakeBrowser::FakeBrowser(BrowserOptions options)
    : options_(options),
      session_(SessionOptions{.seed = options.seed,
                              .zoomPercent = options.zoomPercent,
                              .page = options.page,
                              .shortGames = options.shortGames}) {
  if (options.screen != Screen::Board || options.variant != 0 || !options.homeIcon) {
    session_.Show(options.screen, options.variant, options.homeIcon);
  }
}

const char* FakeBrowser::TopLevelClass(BrowserFamily family) {
  switch (family) {
    case BrowserFamily::InternetExplorer:
      return "IEFrame";
    case BrowserFamily::Firefox:
      return "MozillaWindowClass";
    case BrowserFamily::Chrome:
      break;
  }
  return "Chrome_WidgetWin_1";
}

const char* FakeBrowser::PageClass(BrowserFamily family) {
  switch (family) {
    case BrowserFamily::InternetExplorer:
      return "Internet Explorer_Server";
    case BrowserFamily::Firefox:
      return "MozillaCompositorWindowClass";
    case BrowserFamily::Chrome:
      break;
  }
  return "Chrome_RenderWidgetHostHWND";
}

void FakeBrowser::OnCreate() {
  const Rect r = ScreenRect();
  WindowParams params;
  params.className = PageClass(options_.family);
  params.title = "";
  params.rect = {kFrameSide, kFrameTop, r.Width() - kFrameSide, r.Height() - kFrameSide};
  page_ = &Owner().AddChild<PageAreaWindow>(*this, params, this);
  page_->SetCapturesDrags(true);
}

void FakeBrowser::OnResize(Size size) {
  if (page_ == nullptr) return;
  page_->SetPlacedRect({kFrameSide, kFrameTop, size.width - kFrameSide, size.height - kFrameSide});
  session_.SetPageSize({size.width - kFrameWidth, size.height - kFrameHeight});
  Follow();
}

void FakeBrowser::OnKey(const FakeKeyEvent& event) {
  if (event.virtualKey == virtual_keys::Control) {
    controlDown_ = event.down;
  } else if (event.virtualKey == virtual_keys::Digit0 && event.down && controlDown_) {
    session_.ResetZoom();
    Follow();
  }
}

void FakeBrowser::Show(Screen screen, int variant, bool homeIcon) {
  session_.Show(screen, variant, homeIcon);
  Follow();
}

void FakeBrowser::SetGame(const Game& game) {
  session_.SetGame(game);
  Follow();
}

void FakeBrowser::Follow() {
  if (session_.Revision() == seenRevision_) return;
  seenRevision_ = session_.Revision();
  Repaint();
}

void FakeBrowser::Repaint() {
  Invalidate();
  if (page_ != nullptr) page_->Invalidate();
}

const CxImage& FakeBrowser::Picture() {
  if (pictureRevision_ != session_.Revision()) {
    if (RenderWindowImage(session_.CurrentGame(), session_.CurrentView(), &picture_)) {
      pictureRevision_ = session_.Revision();
    }
  }
  return picture_;
}

void FakeBrowser::Paint(CxImage& surface) {
  CopyBlock(Picture(), 0, 0, surface, 0, 0, surface.Width(), surface.Height());
}

void FakeBrowser::PaintPage(CxImage& surface) {
  CopyBlock(Picture(), kPageOrigin.x, kPageOrigin.y, surface, 0, 0, surface.Width(),
            surface.Height());
}

void FakeBrowser::PageMouse(const FakeMouseEvent& event) {
  if (event.button != FakeMouseEvent::Button::Left) return;
  const Point at{event.local.x + kPageOrigin.x, event.local.y + kPageOrigin.y};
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
  params.rect = {topLeft.x, topLeft.y, topLeft.x + options.page.width + FakeBrowser::kFrameWidth,
                 topLeft.y + options.page.height + FakeBrowser::kFrameHeight};
  return desktop.AddWindow<FakeBrowser>(params, options);
}

}  // namespace quarro
