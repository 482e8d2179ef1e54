// The reference game in a browser window on the fake desktop: a top-level
// window of a browser's class with a page-area child that shows the game's
// screens, turns drags into moves and clicks into button presses, and
// honours Ctrl+0 as a zoom reset. Resizing the window resizes the page.
// The game itself is a Session, as in the Windows program.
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
#include "game/session.h"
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
  // Games that end within about ten moves.
  bool shortGames = false;
};

// What the game saw happen, in order.
using BrowserEvent = SessionEvent;

// Shows a Session: the window draws its frame, the page area its page, and
// the mouse and keys go to the session.
class FakeBrowser : public FakeWindow {
 public:
  explicit FakeBrowser(BrowserOptions options);

  const Game& GetGame() const { return session_.CurrentGame(); }
  const View& GetView() const { return session_.CurrentView(); }
  // Shows another screen (and keeps the game).
  void Show(Screen screen, int variant = 0, bool homeIcon = true);
  void SetGame(const Game& game);
  int ZoomPercent() const { return GetView().zoomPercent; }
  FakeWindow* PageArea() const { return page_; }
  const std::vector<BrowserEvent>& Events() const { return session_.Events(); }
  // The board text a perfect reader gives for what is shown.
  std::string ExpectedText() const { return session_.ExpectedText(); }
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
  // The session's picture, rendered again only when it changed.
  const CxImage& Picture();
  // Repaints when the session changed since the last look.
  void Follow();

  BrowserOptions options_;
  Session session_;
  FakeWindow* page_ = nullptr;
  bool controlDown_ = false;
  CxImage picture_;
  std::uint64_t pictureRevision_ = ~std::uint64_t{0};
  std::uint64_t seenRevision_ = 0;
};

// A browser at topLeft whose page area has options.page's size.
FakeBrowser& AddFakeBrowser(FakeDesktop& desktop, Point topLeft, const BrowserOptions& options,
                            const std::string& title = "Quarro - Puzzle Portal");

}  // namespace quarro
