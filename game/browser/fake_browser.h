// The reference game in a browser window on the fake desktop: a top-level
// window of a browser family's class with that family's page-area child (for
// Internet Explorer inside a host child, as there) that shows the game's
// screens, turns drags into moves and clicks into button presses. Ctrl+0
// resets the zoom, Ctrl+plus and Ctrl+minus step it. Each family has its own
// frame height above the page. Resizing the window resizes the page. The game
// itself is a Session, as in the Windows program.
//
//   FakeDesktop desktop;
//   auto& browser = quarro::AddFakeBrowser(desktop, {40, 30}, {.seed = 7});
//   desktop.SetForegroundWindow(browser.Handle());
//   browser.UserZoomKeys(+1);            // the user presses Ctrl+plus
//   browser.ResizePage({1000, 700});     // and drags the window bigger
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/browser_family.h"
#include "game/render.h"
#include "game/rules.h"
#include "game/session.h"
#include "platform/fake/fake_desktop.h"

namespace quarro {

// What the browser keeps between runs: the zoom the user last gave the
// game's site (0: none, the default zoom applies). Whoever closes and opens
// browsers keeps one and hands it to each.
struct BrowserProfile {
  int siteZoom = 0;
};

struct BrowserOptions {
  BrowserFamily family = BrowserFamily::Chrome;
  std::uint64_t seed = 1;
  // The zoom it opens at; 0: the profile's zoom for the site, else the
  // default zoom.
  int zoomPercent = 0;
  // The page area in device pixels.
  Size page = {kPageWidth, kPageHeight};
  Screen screen = Screen::Board;
  int variant = 0;
  bool homeIcon = true;
  // Games that end within about ten moves.
  bool shortGames = false;
  ArrivalRule arrivals = ArrivalRule::Reference;
  // The monitor's scale (1, 1.25, 1.5...): the frame grows with it and the
  // page is shown at it times the zoom.
  double displayScale = 1.0;
  // The browser's default zoom setting: what Ctrl+0 returns to.
  int defaultZoom = 100;
  // Where the site's zoom is remembered; nullptr: nowhere.
  BrowserProfile* profile = nullptr;
  // The monitor's colour management, as a colour-managed browser applies it:
  // the window's picture (sRGB, after the scale's stretch) turned into the
  // colours the panel is sent. Empty: sRGB as it is.
  std::function<void(CxImage&)> displayColors;
  // A browser compositing on a busy CPU: a zoom key's page shows only this
  // many milliseconds after the last key, the page as it was until then.
  std::uint32_t zoomRedrawMs = 0;
  // How the game moves, on the desktop's clock (virtual time); none: each
  // state at once, the still pictures.
  AnimSpeed anim = AnimSpeed::Normal;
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
  BrowserFamily Family() const { return options_.family; }
  double DisplayScale() const { return GetView().displayScale; }
  // The frame in device pixels: rows above the page area, the border on the
  // other sides, and the page area's top-left in the window.
  int FrameTop() const { return DeviceFrameTop(GetView()); }
  int FrameSide() const { return DeviceFrameSide(GetView()); }
  Point PageOrigin() const { return PageOriginOf(GetView()); }
  // The page-area window: the frame's child, or for Internet Explorer its
  // grandchild.
  FakeWindow* PageArea() const { return page_; }
  const std::vector<BrowserEvent>& Events() const { return session_.Events(); }
  // The game's log (Session::Log), animations included, up to the last look.
  const std::vector<std::string>& Log() const { return session_.Log(); }
  // The game at the desktop's clock: its log lines and picture catch up.
  const Session& CurrentSession();
  // The board text a perfect reader gives for what is shown.
  std::string ExpectedText() const { return session_.ExpectedText(); }
  void Repaint();

  // What the user does to the browser, delivered as if the browser had the
  // keyboard, without going through SendInput (so not in the input log).
  // A key pressed or released.
  void UserKey(int virtualKey, bool down);
  // Ctrl+plus (steps > 0) or Ctrl+minus, |steps| times, through the
  // family's zoom steps; Ctrl+0, to the default zoom.
  void UserZoomKeys(int steps);
  void UserZoomReset();
  // Ctrl with the mouse wheel turned by notches (> 0 away from the user).
  void UserWheelZoom(int notches);
  // Sizes the window so that its page area is `page` (device pixels).
  void ResizePage(Size page);
  // The user switches the window to another site (another tab, or a link
  // followed): its own title and page, a clock on it that shows the time of
  // each repaint (Repaint), and zoom keys that go to that site's zoom. Back,
  // the game is as it was.
  void ShowOtherSite(bool shown);
  bool ShowsOtherSite() const { return otherSite_; }
  // Zoom keys, resizes and clicks that reached the other site.
  int OtherSiteKeys() const { return otherSiteKeys_; }
  int OtherSiteResizes() const { return otherSiteResizes_; }
  int OtherSiteClicks() const { return otherSiteClicks_; }

  static const char* TopLevelClass(BrowserFamily family) { return TopLevelClassOf(family); }
  static const char* PageClass(BrowserFamily family) { return PageClassOf(family); }
  // Frame around the page at display scale 1: left + right, and top + bottom
  // (for Chrome).
  static constexpr int kFrameWidth = 2 * kFrameSide;
  static constexpr int kFrameHeight = kFrameTop + kFrameSide;
  static int FrameHeight(BrowserFamily family) { return FrameTopOf(family) + kFrameSide; }
  // The zoom keys next to Ctrl (the main keyboard's; the keypad's work too).
  static constexpr int kZoomInKey = 0xBB;   // VK_OEM_PLUS
  static constexpr int kZoomOutKey = 0xBD;  // VK_OEM_MINUS

  // Called by the page area.
  void PageMouse(const FakeMouseEvent& event);
  void PageKey(const FakeKeyEvent& event) { OnKey(event); }
  void PaintPage(CxImage& surface);

 protected:
  void OnCreate() override;
  void OnKey(const FakeKeyEvent& event) override;
  void OnResize(Size size) override;
  void Paint(CxImage& surface) override;

 private:
  // The session's picture, rendered again only when it changed.
  const CxImage& Picture();
  // What the window shows: the picture, or the one before a zoom key while
  // the key's page is not yet drawn.
  const CxImage& Shown();
  // Repaints when the session changed since the last look, and keeps the
  // site's zoom in the profile.
  void Follow();
  // The game's clock to the desktop's.
  void Tick();

  BrowserOptions options_;
  Session session_;
  FakeWindow* host_ = nullptr;  // Internet Explorer's window around the page
  FakeWindow* page_ = nullptr;
  bool controlDown_ = false;
  CxImage picture_;
  std::uint64_t pictureRevision_ = ~std::uint64_t{0};
  CxImage beforeZoom_;
  bool zoomDrawing_ = false;
  std::uint32_t zoomShownAt_ = 0;
  std::uint64_t seenRevision_ = 0;
  bool otherSite_ = false;
  std::string gameTitle_;
  int otherSiteKeys_ = 0;
  int otherSiteResizes_ = 0;
  int otherSiteClicks_ = 0;
};

// A browser of options.family at topLeft whose page area has options.page's
// size.
FakeBrowser& AddFakeBrowser(FakeDesktop& desktop, Point topLeft, const BrowserOptions& options,
                            const std::string& title = "Quarro - Puzzle Portal");

}  // namespace quarro
