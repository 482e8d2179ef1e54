// Choosing, preparing and searching the game window.
#include <algorithm>
#include <cmath>

#include "screen/page_scale_finder.h"
#include "screen/screen_test_util.h"
#include "screen/zoom_plan.h"

namespace {

using quarro::BrowserEvent;

class Locator : public ScreenTest {
 protected:
  FakeWindow& AddPlain(const std::string& cls, const std::string& title, Rect rect) {
    return desktop.AddWindow({cls, title, rect});
  }
  int KeyInputs() const {
    int n = 0;
    for (const InputRecord& r : desktop.InputLog()) n += r.input.kind == Input::Kind::Keyboard;
    return n;
  }
};

TEST_F(Locator, CandidatesFollowTheRules) {
  FakeWindow& ok = AddPlain("SomeApp", "Game", {0, 0, 451, 401});
  AddPlain("SomeApp", "Narrow", {0, 0, 450, 500});
  AddPlain("SomeApp", "Short", {0, 0, 500, 400});
  AddPlain("SomeApp", "", {0, 0, 900, 900});
  AddPlain("Windows.UI.Core.CoreWindow", "Apps", {0, 0, 900, 900});
  AddPlain("xYahooBuddyMainx", "Messenger", {0, 0, 900, 900});
  AddPlain("Chrome_WidgetWin_1", "Microsoft Store", {0, 0, 900, 900});
  AddPlain("SomeApp", "Hidden", {0, 0, 900, 900}).SetVisible(false);
  AddPlain("SomeApp", "Minimized", {0, 0, 900, 900}).SetMinimized(true);
  FakeWindow& last = AddPlain("MozillaWindowClass", "Browser", {0, 0, 900, 900});
  EXPECT_EQ(CollectCandidateWindows(), (std::vector<WindowHandle>{last.Handle(), ok.Handle()}));
}

TEST_F(Locator, SkipsTheProgramsOwnWindow) {
  quarro::FakeBrowser& browser = AddBrowser();
  FakeWindow& own = AddPlain("OwnDialog", "Quarro Mimbo", {0, 0, 500, 500});
  GameScreen screen(own.Handle());
  EXPECT_TRUE(screen.FindGameWindow());
  EXPECT_EQ(screen.gameWindow, browser.Handle());
}

TEST_F(Locator, CoveredAnchorMakesTheWindowWalkFail) {
  quarro::FakeBrowser& browser = AddBrowser();
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen));
  // A large window over the board, in front.
  FakeWindow& cover = AddPlain("Notepad", "Notes", {0, 300, 700, 900});
  desktop.SetForegroundWindow(cover.Handle());
  EXPECT_FALSE(screen.LocateGame());  // the front candidate does not own the anchor pixel
  EXPECT_FALSE(screen.HasWindow());
  EXPECT_EQ(screen.GetAnchor(), (Point{0, 0}));
  // Without an anchor the front window is taken on trust, and nothing is found in it.
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(screen.LocateGame());
  EXPECT_EQ(screen.gameWindow, cover.Handle());
  // The cover goes: the browser is found again, confirmed and remembered.
  desktop.DestroyWindow(cover);
  ASSERT_TRUE(LocateWithin(screen));
  EXPECT_EQ(screen.gameWindow, browser.Handle());
  EXPECT_TRUE(screen.LocateGame());
  EXPECT_EQ(RememberedWindow, browser.Handle());
}

TEST_F(Locator, LocksOnTheAnchorAndWalksSectorsAfterAResize) {
  // A page without the portal's home icon is never sized, so only the
  // user's resize counts.
  quarro::FakeBrowser& browser = AddBrowser({.homeIcon = false});
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen));
  EXPECT_EQ(ScreenState, 3);
  EXPECT_EQ(screen.GetAnchor(), quarro::kBoardAnchor);
  EXPECT_TRUE(AnchorLocked);
  EXPECT_TRUE(screen.LocateGame());
  EXPECT_EQ(SearchSector, 7);
  // One pixel taller: the lock goes in that very cycle, which searches
  // sector 1 (top-left quarter), where the anchor is not.
  const Rect r = browser.ScreenRect();
  browser.Resize(r.Width(), r.Height() + 1);
  EXPECT_FALSE(screen.LocateGame());
  EXPECT_EQ(SearchSector, 1);
  EXPECT_FALSE(AnchorLocked);
  // Sectors 2 and then 3 (bottom-left) hold it.
  EXPECT_FALSE(screen.LocateGame());
  EXPECT_TRUE(screen.LocateGame());
  EXPECT_EQ(SearchSector, 3);
}

TEST_F(Locator, ResetsTheZoomOnceAfterThreeSecondsAndNotDuringAHintMove) {
  quarro::FakeBrowser& browser = AddBrowser({.zoomPercent = 110});
  GameScreen screen;
  // Zoomed: measured once a walk of the sectors misses, and read at its
  // scale until the reset.
  for (int i = 0; i < 10; ++i) screen.LocateGame();
  EXPECT_NEAR(PageScale.scale, 1.1, 1e-9);
  EXPECT_TRUE(ZoomResetPending);
  desktop.RunFor(2900);
  screen.LocateGame();
  EXPECT_EQ(KeyInputs(), 0);
  desktop.RunFor(200);
  PlayActive = 1;
  HintPlayActive = 1;
  screen.LocateGame();
  EXPECT_EQ(KeyInputs(), 0);
  // Auto-play may: a page it cannot read would stop it for good.
  HintPlayActive = 0;
  screen.LocateGame();
  ASSERT_EQ(KeyInputs(), 4);
  PlayActive = 0;
  const std::vector<std::pair<int, bool>> expected = {
      {0x11, true}, {0x30, true}, {0x30, false}, {0x11, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    const KeyInput& k = desktop.InputLog()[i].input.key;
    EXPECT_EQ(k.virtualKey, expected[i].first);
    EXPECT_EQ((k.flags & key_flags::KeyUp) == 0, expected[i].second);
    EXPECT_EQ(k.scanCode, 0);
    EXPECT_EQ(k.time, 0u);
  }
  EXPECT_EQ(browser.ZoomPercent(), 100);
  EXPECT_FALSE(ZoomResetPending);
  // Nothing is read until the browser has had time to redraw the page.
  EXPECT_FALSE(screen.LocateGame());
  desktop.RunFor(1000);
  EXPECT_TRUE(LocateWithin(screen));
  desktop.RunFor(10000);
  for (int i = 0; i < 5; ++i) screen.LocateGame();
  EXPECT_EQ(KeyInputs(), 4);
}

// The work area is too low for the page at every step it can be read at.
TEST_F(Locator, APageThatFitsAtNoZoomStepIsNotPlayedUntilItDoes) {
  desktop.SetTaskbarHeight(700);
  quarro::FakeBrowser& browser = AddBrowser();
  GameScreen screen;
  for (int i = 0; i < 40 && !PageDoesNotFit(); ++i) {
    screen.LocateGame();
    desktop.RunFor(1000);
  }
  ASSERT_TRUE(PageDoesNotFit());
  EXPECT_LT(browser.ZoomPercent(), 100);
  EXPECT_FALSE(screen.LocateGame());
  EXPECT_FALSE(screen.IsReady());
  // The taskbar hidden: the zoom goes back to one device pixel per page pixel.
  desktop.SetTaskbarHeight(0);
  for (int i = 0; i < 30 && !(screen.IsReady() && browser.ZoomPercent() == 100); ++i) {
    screen.LocateGame();
    desktop.RunFor(1000);
  }
  EXPECT_FALSE(PageDoesNotFit());
  EXPECT_EQ(browser.ZoomPercent(), 100);
  EXPECT_TRUE(PageScale.IsIdentity());
  EXPECT_TRUE(LocateWithin(screen));
}

// The user zooms a page that was stepped to its scale and sized: the game is
// read at the new scale, then the zoom is reset and stepped back, at 100 %
// and where no step gives one device pixel per page pixel.
TEST_F(Locator, TheUsersZoomIsReadThenSteppedBack) {
  struct Case {
    double display;
    int zoom;       // where the stepping ends, and Ctrl+0 goes (fewer steps)
    double zoomed;  // the page's scale one wheel notch above it
  };
  const Case cases[] = {{1.0, 100, 1.1}, {1.75, 67, 1.75 * 0.75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    ResetGameScreenState();
    quarro::FakeBrowser& browser = AddBrowser({.displayScale = c.display, .defaultZoom = c.zoom});
    GameScreen screen;
    auto settle = [&] {
      for (int i = 0; i < 60; ++i) {
        const Rect p = browser.PageArea()->ScreenRect();
        const bool sized = Size{p.Width(), p.Height()} == PageAreaAt(PageScale.scale);
        if (screen.IsReady() && sized && !ZoomBeingSet() && !ZoomResetPending) return;
        screen.LocateGame();
        desktop.RunFor(300);
      }
    };
    settle();
    ASSERT_EQ(browser.ZoomPercent(), c.zoom);
    const double stepped = PageScale.scale;
    const int keys = KeyInputs();

    browser.UserWheelZoom(+1);
    bool readZoomed = false;
    for (int i = 0; i < 20 && KeyInputs() == keys; ++i) {
      const bool read = screen.LocateGame();
      readZoomed = readZoomed || (read && std::abs(PageScale.scale - c.zoomed) < 1e-9);
      desktop.RunFor(200);
    }
    EXPECT_TRUE(readZoomed);
    ASSERT_GT(KeyInputs(), keys);
    EXPECT_EQ(desktop.InputLog()[keys + 1].input.key.virtualKey, 0x30);  // Ctrl+0

    settle();
    EXPECT_EQ(browser.ZoomPercent(), c.zoom);
    EXPECT_NEAR(PageScale.scale, stepped, 1e-9);
    EXPECT_TRUE(screen.IsReady());
    desktop.DestroyWindow(browser);
  }
}

TEST_F(Locator, ZoomResetWaitsForTheForeground) {
  AddBrowser();
  FakeWindow& other = AddPlain("Small", "Tool", {0, 0, 100, 100});
  desktop.SetForegroundWindow(other.Handle());
  GameScreen screen;
  screen.LocateGame();
  desktop.RunFor(5000);
  screen.LocateGame();
  EXPECT_EQ(KeyInputs(), 0);
  EXPECT_TRUE(ZoomResetPending);
}

TEST_F(Locator, SizesAChromePageTo848By600FromBelow) {
  quarro::FakeBrowser& browser = AddBrowser({.page = {900, 600}});
  GameScreen screen;
  auto pageWidth = [&] { return browser.PageArea()->ScreenRect().Width(); };
  screen.LocateGame();  // sees the home icon
  EXPECT_EQ(pageWidth(), 900);
  screen.LocateGame();
  EXPECT_EQ(pageWidth(), 843);
  EXPECT_EQ(SizedWindow, browser.Handle());
  screen.LocateGame();
  EXPECT_EQ(pageWidth(), 848);
  EXPECT_EQ(browser.PageArea()->ScreenRect().Height(), 600);
  // Done: no more resizing, and the window never moved.
  for (int i = 0; i < 7; ++i) screen.LocateGame();
  EXPECT_EQ(browser.ScreenRect(), (Rect{40, 30, 40 + 848 + quarro::FakeBrowser::kFrameWidth,
                                        30 + 600 + quarro::FakeBrowser::kFrameHeight}));
  EXPECT_TRUE(screen.IsReady());
}

// Where the desktop sizes no other program's window, the size is asked for
// once, not on every cycle.
TEST_F(Locator, ARefusedSizeIsNotAskedForAgain) {
  desktop.SetRefusesResizes(true);
  quarro::FakeBrowser& browser = AddBrowser({.page = {900, 600}});
  GameScreen screen;
  for (int i = 0; i < 10; ++i) screen.LocateGame();
  EXPECT_EQ(desktop.ResizeRequests(), 1);
  EXPECT_EQ(browser.PageArea()->ScreenRect().Width(), 900);
  EXPECT_TRUE(screen.IsReady());
}

TEST_F(Locator, SizesTallAndNarrowPagesInEveryBrowserFamily) {
  struct Case {
    quarro::BrowserFamily family;
    Size page;
    Size expected;  // page size after the locator's cycles
  };
  const Case cases[] = {
      {quarro::BrowserFamily::Chrome, {848, 700}, {848, 600}},
      {quarro::BrowserFamily::Chrome, {800, 600}, {848, 600}},
      {quarro::BrowserFamily::InternetExplorer, {900, 700}, {848, 600}},
      {quarro::BrowserFamily::Firefox, {900, 700}, {848, 600}},
      {quarro::BrowserFamily::Firefox, {700, 500}, {848, 600}},
  };
  for (const Case& c : cases) {
    ResetGameScreenState();
    quarro::FakeBrowser& browser = AddBrowser({.family = c.family, .page = c.page});
    GameScreen screen;
    for (int i = 0; i < 20; ++i) screen.LocateGame();
    const Rect p = browser.PageArea()->ScreenRect();
    EXPECT_EQ((Size{p.Width(), p.Height()}), c.expected) << browser.ClassName();
    EXPECT_TRUE(screen.IsReady()) << browser.ClassName();
    desktop.DestroyWindow(browser);
  }
}

TEST_F(Locator, HeldButtonReturnsTheLockWithoutCapturing) {
  AddBrowser();
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen));
  for (bool swapped : {false, true}) {
    desktop.SetMouseButtonsSwapped(swapped);
    const int primary = swapped ? virtual_keys::RightButton : virtual_keys::LeftButton;
    const int secondary = swapped ? virtual_keys::LeftButton : virtual_keys::RightButton;
    desktop.SetKeyState(secondary, true);
    EXPECT_FALSE(IsPrimaryButtonDown());
    desktop.SetKeyState(secondary, false);
    desktop.SetKeyState(primary, true);
    EXPECT_TRUE(IsPrimaryButtonDown());
    GameSnapshot.reset();
    const std::int32_t sector = SearchSector;
    EXPECT_TRUE(screen.LocateGame());
    EXPECT_EQ(GameSnapshot, nullptr);
    EXPECT_EQ(SearchSector, sector);
    desktop.SetKeyState(primary, false);
  }
}

TEST_F(Locator, SurvivesWindowsThatGoOrMoveOffTheScreen) {
  quarro::FakeBrowser& browser = AddBrowser();
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen));
  // Partly off the left edge: the anchor is still on the screen and is found.
  browser.SetPlacedRect(
      {-150, 30, -150 + browser.ScreenRect().Width(), 30 + browser.ScreenRect().Height()});
  EXPECT_TRUE(LocateWithin(screen));
  EXPECT_EQ(screen.GetAnchor(), quarro::kBoardAnchor);
  EXPECT_EQ(screen.ReadScreen(), browser.ExpectedText());
  // Closed: nothing is left to read.
  desktop.DestroyWindow(browser);
  EXPECT_FALSE(screen.LocateGame());
  EXPECT_FALSE(screen.HasWindow());
  EXPECT_EQ(screen.ReadScreen(), BoardText(kBoardTextLength, '.'));
}

TEST_F(Locator, AFailedCaptureIsNoScreenAtAll) {
  quarro::FakeBrowser& browser = AddBrowser();
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen));
  screen.LocateGame();
  ASSERT_EQ(SizedWindow, browser.Handle());
  // Too wide for any picture, and with no page area left to size back.
  desktop.DestroyWindow(*browser.PageArea());
  browser.Resize(40000, browser.ScreenRect().Height());
  EXPECT_FALSE(screen.LocateGame());
  EXPECT_EQ(GameSnapshot, nullptr);
  EXPECT_EQ(screen.GetAnchor(), (Point{0, 0}));
  EXPECT_EQ(screen.ReadScreen(), BoardText(kBoardTextLength, '.'));
}

TEST_F(Locator, FindChildByClassAndTopLevelAncestor) {
  quarro::FakeBrowser& browser = AddBrowser();
  const WindowHandle page = browser.PageArea()->Handle();
  EXPECT_EQ(FindChildByClass(browser.Handle(), {"chrome_renderwidgethosthwnd"}, {}, false), page);
  EXPECT_EQ(FindChildByClass(browser.Handle(), {"chrome_renderwidgethosthwnd"}, {}, true), 0u);
  EXPECT_EQ(FindChildByClass(browser.Handle(), {"Chrome_Render"}, {"Host"}, true), 0u);
  EXPECT_EQ(TopLevelAncestor(page), browser.Handle());
  EXPECT_EQ(TopLevelAncestor(0), 0u);
  const Rect r = browser.ScreenRect();
  EXPECT_EQ(WindowPointToScreen(browser.Handle(), {5, 7}), (Point{r.left + 5, r.top + 7}));
}

}  // namespace

namespace {

// A cycle's budget on the user-interface thread. The sanitizers' checks make
// the same work several times dearer; a dear search costs seconds either way.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kCycleBudgetMs = 250.0;
#else
constexpr double kCycleBudgetMs = 50.0;
#endif

// Lines of text that grow by a letter a cycle, with a caret that blinks.
void PaintEditor(CxImage& s, int typed) {
  for (int y = 0; y < s.Height(); ++y) {
    std::uint8_t* row = s.RowFromTop(y);
    const int line = y / 20;
    const int end = (y % 20) < 12 ? std::min(s.Width(), 40 + (line * 53) % 900 + typed) : 0;
    for (int x = 0; x < s.Width(); ++x) {
      const bool caret = typed % 2 == 0 && x == end + 2 && (y % 20) < 14;
      const std::uint8_t v = (x < end && (x / 7 + line) % 5 != 0) || caret ? 0x1E : 0xFA;
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
  }
}

// The game's window behind another program's, or switched to another site:
// every cycle stays cheap (the dear searches are not made on a picture that
// shows nothing of the game or its portal, however it changes), and no key
// reaches either.
TEST_F(Locator, BesideOtherWorkEveryCycleIsCheap) {
  enum class Front { Editor, MaximizedEditor, OtherSiteMaximized, OverTheSizedGame };
  for (Front front : {Front::Editor, Front::MaximizedEditor, Front::OtherSiteMaximized,
                      Front::OverTheSizedGame}) {
    SCOPED_TRACE(static_cast<int>(front));
    ResetGameScreenState();
    quarro::FakeBrowser& game = AddBrowser({.displayScale = 1.5});
    FakeWindow* other = nullptr;
    int typed = 0;
    GameScreen screen;
    if (front == Front::OverTheSizedGame) {
      // Found, prepared and sized first: then a window over it is taken for
      // a portal page without its icon, whose buttons the reader looks for.
      for (int i = 0; i < 60 && !(screen.IsReady() && SizedWindow != 0 && !ZoomBeingSet()); ++i) {
        screen.LocateGame();
        desktop.RunFor(500);
      }
      ASSERT_TRUE(screen.IsReady());
    }
    const int keysBefore = KeyInputs();
    if (front == Front::OtherSiteMaximized) {
      game.SetPlacedRect({0, 0, 1920, 1040});
      game.ShowOtherSite(true);
    } else {
      const Rect r = front == Front::Editor ? Rect{100, 50, 1700, 950} : Rect{0, 0, 1920, 1040};
      // (Over the sized game: the whole screen.)
      other = &desktop.AddWindow({"Notepad", "notes.txt - Notepad", r});
      other->SetPainter([&](CxImage& s) { PaintEditor(s, typed); });
      desktop.SetForegroundWindow(other->Handle());
    }
    double worst = 0;
    for (int i = 0; i < 120; ++i) {  // a minute of watching
      ++typed;
      // What the other program and the browser draw is painted before the
      // cycle: that is their cost, not the program's.
      if (other != nullptr) {
        other->Invalidate();
        other->Surface();
      }
      game.Repaint();
      game.Surface();
      game.PageArea()->Surface();
      // The monitor's cycle: located, then read.
      const double before = FakeDesktop::ThreadCpuMs();
      screen.ReadScreen();
      worst = std::max(worst, FakeDesktop::ThreadCpuMs() - before);
      desktop.RunFor(500);
    }
    EXPECT_LT(worst, kCycleBudgetMs);
    EXPECT_EQ(KeyInputs(), keysBefore);
    EXPECT_EQ(game.OtherSiteKeys(), 0);
    if (other != nullptr) desktop.DestroyWindow(*other);
    desktop.DestroyWindow(game);
  }
}

}  // namespace
