// The reference game in a browser window on the fake desktop: a top-level
// window of a browser's class with a page-area child that shows the game's
// screens, turns drags into moves and clicks into button presses, and
// honours Ctrl+0 as a zoom reset. Resizing the window resizes the page.
//
//   FakeDesktop desktop;
//   auto& browser = quarro::AddFakeBrowser(desktop, {40, 30}, {.seed = 7});
//   desktop.SetForegroundWindow(browser.Handle());
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/render.h"
#include "game/rules.h"
#include "platform/fake/fake_desktop.h"

namespace quarro {

enum class BrowserFamily { Chrome, InternetExplorer, Firefox };

struct BrowserOptions {
  BrowserFamily family = BrowserFamily::Chrome;
  std::uint64_t seed = 1;
  int zoomPercent = 100;
  Size page = {kPageWidth, kPageHeight};
  Screen screen = Screen::Board;
  int variant = 0;
  bool homeIcon = true;
};

// What the game saw happen, in order.
struct BrowserEvent {
  enum class Kind { Move, IllegalMove, PlayAgain, Continue, Resume, ZoomReset } kind;
  int from = -1;  // board-text positions of a move
  int to = -1;
  friend bool operator==(const BrowserEvent&, const BrowserEvent&) = default;
};

class FakeBrowser : public FakeWindow {
 public:
  explicit FakeBrowser(BrowserOptions options);

  Game& GetGame() { return game_; }
  const View& GetView() const { return view_; }
  // Shows another screen (and keeps the game); repaints.
  void Show(Screen screen, int variant = 0, bool homeIcon = true);
  void SetGame(const Game& game);
  int ZoomPercent() const { return view_.zoomPercent; }
  FakeWindow* PageArea() const { return page_; }
  const std::vector<BrowserEvent>& Events() const { return events_; }
  // The board text a perfect reader gives for what is shown.
  std::string ExpectedText() const;
  void Repaint();

  static const char* TopLevelClass(BrowserFamily family);
  static const char* PageClass(BrowserFamily family);
  // Frame around the page: left + right, and top + bottom.
  static constexpr int kFrameWidth = 2 * kFrameSide;
  static constexpr int kFrameHeight = kFrameTop + kFrameSide;

  // Called by the page area.
  void PageMouse(const FakeMouseEvent& event);
  void PaintPage(CxImage& surface);

 protected:
  void OnCreate() override;
  void OnKey(const FakeKeyEvent& event) override;
  void OnResize(Size size) override;
  void Paint(CxImage& surface) override;

 private:
  // A window-coordinate point of the unzoomed page picture.
  Point Unzoom(Point window) const;
  void Release(Point at);

  BrowserOptions options_;
  Game game_;
  View view_;
  FakeWindow* page_ = nullptr;
  bool controlDown_ = false;
  bool pressed_ = false;
  Point pressAt_;
  int games_ = 0;
  std::vector<BrowserEvent> events_;
  // The rendered window, cached until the game or the view changes.
  CxImage picture_;
  bool pictureValid_ = false;
};

// A browser at topLeft whose page area has options.page's size.
FakeBrowser& AddFakeBrowser(FakeDesktop& desktop, Point topLeft, const BrowserOptions& options,
                            const std::string& title = "Quarro - Puzzle Portal");

}  // namespace quarro
