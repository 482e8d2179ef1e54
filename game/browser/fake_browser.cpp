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

FakeBrowser::FakeBrowser(BrowserOptions options) : options_(options), game_(options.seed) {
  view_.screen = options.screen;
  view_.zoomPercent = options.zoomPercent;
  view_.variant = options.variant;
  view_.homeIcon = options.homeIcon;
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
}

void FakeBrowser::OnKey(const FakeKeyEvent& event) {
  if (event.virtualKey == virtual_keys::Control) {
    controlDown_ = event.down;
  } else if (event.virtualKey == virtual_keys::Digit0 && event.down && controlDown_) {
    view_.zoomPercent = 100;
    events_.push_back({BrowserEvent::Kind::ZoomReset});
    Repaint();
  }
}

void FakeBrowser::Show(Screen screen, int variant, bool homeIcon) {
  view_.screen = screen;
  view_.variant = variant;
  view_.homeIcon = homeIcon;
  Repaint();
}

void FakeBrowser::SetGame(const Game& game) {
  game_ = game;
  Repaint();
}

void FakeBrowser::Repaint() {
  pictureValid_ = false;
  Invalidate();
  if (page_ != nullptr) page_->Invalidate();
}

std::string FakeBrowser::ExpectedText() const {
  std::string text(kBoardTextLength, '.');
  switch (view_.screen) {
    case Screen::Board:
      return game_.BoardText();
    case Screen::PanelA:
    case Screen::PanelB:
      text[104] = 'X';
      break;
    case Screen::Continue:
      text[101] = 'X';
      break;
    case Screen::ContinueGame:
    case Screen::BackToGame:
      text[103] = 'X';
      break;
  }
  return text;
}

void FakeBrowser::Paint(CxImage& surface) {
  if (!pictureValid_) {
    pictureValid_ = RenderWindowImage(game_, view_, &picture_);
  }
  // The frame: the rendered tab strip and toolbar, stretched by its last
  // column when the window is wider than the picture.
  const Color chrome = MakeColor(0xDE, 0xE1, 0xE6);
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = 0; x < surface.Width(); ++x) surface.WritePixel(x, y, chrome);
  }
  CopyBlock(picture_, 0, 0, surface, 0, 0, std::min(surface.Width(), kWindowWidth - kFrameSide),
            kFrameTop);
}

void FakeBrowser::PaintPage(CxImage& surface) {
  if (!pictureValid_) {
    pictureValid_ = RenderWindowImage(game_, view_, &picture_);
  }
  const Color blank = MakeColor(0xFF, 0xFF, 0xFF);
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = 0; x < surface.Width(); ++x) surface.WritePixel(x, y, blank);
  }
  // The game keeps its place at the left; the portal's sidebar sticks to the
  // right edge of the page, whatever its width.
  constexpr int kSidebar = 48;
  const Color bar = MakeColor(0x34, 0x37, 0x3C);
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = kPageWidth - kSidebar; x < surface.Width(); ++x) surface.WritePixel(x, y, bar);
  }
  CopyBlock(picture_, kPageOrigin.x, kPageOrigin.y, surface, 0, 0, kPageWidth - kSidebar,
            std::min(surface.Height(), kPageHeight));
  CopyBlock(picture_, kPageOrigin.x + kPageWidth - kSidebar, kPageOrigin.y, surface,
            surface.Width() - kSidebar, 0, kSidebar, std::min(surface.Height(), kPageHeight));
}

Point FakeBrowser::Unzoom(Point window) const {
  const int z = std::max(1, view_.zoomPercent);
  return {kPageOrigin.x + (window.x - kPageOrigin.x) * 100 / z,
          kPageOrigin.y + (window.y - kPageOrigin.y) * 100 / z};
}

void FakeBrowser::PageMouse(const FakeMouseEvent& event) {
  if (event.button != FakeMouseEvent::Button::Left) return;
  const Point at = Unzoom({event.local.x + kPageOrigin.x, event.local.y + kPageOrigin.y});
  if (event.kind == FakeMouseEvent::Kind::Press) {
    pressed_ = true;
    pressAt_ = at;
  } else if (event.kind == FakeMouseEvent::Kind::Release && pressed_) {
    pressed_ = false;
    Release(at);
  }
}

void FakeBrowser::Release(Point at) {
  const Point from = pressAt_;
  switch (view_.screen) {
    case Screen::Board: {
      // A cell takes the 45 x 45 square around its piece.
      auto cellOf = [](Point p, int* col, int* row) {
        const Point origin = CellPoint(0, 0);
        const int cx = p.x - (origin.x - 22), cy = p.y - (origin.y - 18);
        if (cx < 0 || cy < 0) return false;
        *col = cx / 45;
        *row = cy / 45;
        return *col < kColumns && *row < kRows;
      };
      int col, row, toCol, toRow;
      if (!cellOf(from, &col, &row) || !cellOf(at, &toCol, &toRow) || toCol == col) return;
      const int fromPos = row * kColumns + col, toPos = toRow * kColumns + toCol;
      const MoveOutcome outcome = game_.Move(fromPos, toPos);
      events_.push_back({outcome.legal ? BrowserEvent::Kind::Move : BrowserEvent::Kind::IllegalMove,
                         fromPos, toPos});
      if (game_.Over()) view_.screen = games_ % 2 ? Screen::PanelB : Screen::PanelA;
      Repaint();
      break;
    }
    case Screen::PanelA:
    case Screen::PanelB: {
      if (!ButtonAt(view_.screen, from) || !ButtonAt(view_.screen, at)) return;
      ++games_;
      game_ = Game(options_.seed + static_cast<std::uint64_t>(games_));
      view_.screen = Screen::Board;
      events_.push_back({BrowserEvent::Kind::PlayAgain});
      Repaint();
      break;
    }
    case Screen::Continue:
    case Screen::ContinueGame:
    case Screen::BackToGame: {
      if (!ButtonAt(view_.screen, from) || !ButtonAt(view_.screen, at)) return;
      const bool fresh = view_.screen == Screen::Continue;
      if (fresh) {
        ++games_;
        game_ = Game(options_.seed + static_cast<std::uint64_t>(games_));
      }
      view_.screen = Screen::Board;
      events_.push_back({fresh ? BrowserEvent::Kind::Continue : BrowserEvent::Kind::Resume});
      Repaint();
      break;
    }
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
