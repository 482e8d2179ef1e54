// The game at a display scale or page zoom: found, measured, read and played
// as at one device pixel per page pixel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "screen/page_scale_finder.h"
#include "screen/screen_test_util.h"

namespace {

using quarro::Screen;

// A page at a new scale is measured once the anchor has been missed through a
// walk of the sectors.
constexpr int kCyclesToMeasure = 10;

class PageScaleTest : public ScreenTest {
 protected:
  // Room for a window of a page at 3:1, as on a large monitor.
  PageScaleTest() {
    desktop.AddMonitor({1920, 0, 3840, 1080});
    desktop.AddMonitor({0, 1080, 1920, 2160});
    desktop.AddMonitor({1920, 1080, 3840, 2160});
  }
  static quarro::View ViewOf(Screen screen, bool home = true, int variant = 0) {
    quarro::View view;
    view.screen = screen;
    view.homeIcon = home;
    view.variant = variant;
    return view;
  }
};

// Every screen at every scale is slow under the sanitizers; the release
// build goes through all of them.
#ifdef NDEBUG
constexpr double kScales[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
constexpr std::uint64_t kScoreSeeds = 6;
#else
constexpr double kScales[] = {1.25, 1.75, 2.5};
constexpr std::uint64_t kScoreSeeds = 2;
#endif

// Every screen the reader tells apart reads as the game's own at every scale,
// the scale measured exactly; the end panels' score and tokens too.
TEST_F(PageScaleTest, EveryScreenReadsAsAtOneToOne) {
  struct Case {
    Screen screen;
    int variant;
    bool home;
    int state;
    std::uint64_t seed;
    int moves;
  };
  const Case cases[] = {
      {Screen::Board, 0, true, 3, 17, 12},       {Screen::Board, 0, true, 3, 301, 30},
      {Screen::PanelA, 0, true, 1, 8, 60},       {Screen::PanelB, 0, true, 2, 5, 25},
      {Screen::Continue, 0, true, 7, 9, 0},      {Screen::Continue, 1, false, 8, 9, 0},
      {Screen::ContinueGame, 0, false, 8, 9, 0}, {Screen::BackToGame, 1, false, 8, 9, 0},
  };
  for (double scale : kScales) {
    for (const Case& c : cases) {
      ResetGameScreenState();
      const std::string what = quarro::ScreenName(c.screen) + " " + std::to_string(c.variant) +
                               " at " + std::to_string(scale);
      const quarro::Game game = PlayedGame(c.seed, c.moves);
      PictureBrowser browser =
          AddPictureBrowser(RenderScaledWindow(game, ViewOf(Screen::Board), scale));
      GameScreen screen;
      // The portal pages are told apart in a window whose page was seen
      // with the game first, as at 1:1.
      ASSERT_TRUE(LocateWithin(screen, kCyclesToMeasure)) << what;
      screen.LocateGame();
      EXPECT_NEAR(PageScale.scale, scale, 1e-9) << what;
      browser.Show(RenderScaledWindow(game, ViewOf(c.screen, c.home, c.variant), scale));
      BoardText read(kBoardTextLength, '.');
      for (int i = 0; i < kCyclesToMeasure && ScreenState != c.state; ++i)
        read = screen.ReadScreen();
      read = screen.ReadScreen();
      EXPECT_EQ(ScreenState, c.state) << what;
      std::string expected = quarro::PerfectReading(game, c.screen);
      if (c.state == 7) expected = std::string(kBoardTextLength, '.');
      EXPECT_EQ(read, expected) << what;
      EXPECT_NEAR(PageScale.scale, scale, 1e-9) << what;
      if (c.state == 1 || c.state == 2) {
        EXPECT_EQ(screen.ReadFinalScore(), game.Score()) << what;
        EXPECT_EQ(screen.ReadTokens(), game.Tokens()) << what;
      }
      desktop.DestroyWindow(*browser.frame);
    }
  }
}

// Scores and tokens of many lengths: the digits are the finest detail read.
TEST_F(PageScaleTest, ScoreAndTokensReadBackAtEveryScale) {
  for (double scale : {1.25, 1.5, 1.75, 2.0, 2.5}) {
    int checked = 0;
    for (std::uint64_t seed = 1; seed <= kScoreSeeds; ++seed) {
      ResetGameScreenState();
      const quarro::Game game = PlayedGame(seed * 7919, 5 + static_cast<int>(seed * 11 % 50));
      if (game.Score() == 0) continue;
      PictureBrowser browser = AddPictureBrowser(
          RenderScaledWindow(game, ViewOf(seed % 2 ? Screen::PanelA : Screen::PanelB), scale));
      GameScreen screen;
      BoardText read(kBoardTextLength, '.');
      for (int i = 0; i < kCyclesToMeasure && read[104] != 'X'; ++i) read = screen.ReadScreen();
      const std::string what = "seed " + std::to_string(seed) + " at " + std::to_string(scale);
      ASSERT_EQ(read[104], 'X') << what;
      EXPECT_EQ(screen.ReadFinalScore(), game.Score()) << what;
      EXPECT_EQ(screen.ReadTokens(), game.Tokens()) << what;
      ++checked;
      desktop.DestroyWindow(*browser.frame);
    }
    EXPECT_GE(checked, static_cast<int>(kScoreSeeds) - 2);
  }
}

// A part of the page drawn at a phase of its own (real Chromium at 7/6 draws
// the end panel a sixth of a device pixel off the board) is found at the
// scale in force and read, with no zoom reset.
TEST_F(PageScaleTest, APanelAtAPhaseOfItsOwnIsFoundAtTheScaleInForce) {
  const double scale = 7.0 / 6.0;
  const quarro::Game game = PlayedGame(7919, 30);
  ASSERT_GT(game.Score(), 0);
  PictureBrowser browser =
      AddPictureBrowser(RenderScaledWindow(game, ViewOf(Screen::Board), scale));
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen, kCyclesToMeasure));
  ASSERT_NEAR(PageScale.scale, scale, 1e-9);
  ZoomResetPending = false;  // the first sight's reset, done
  browser.Show(RenderScaledWindow(game, ViewOf(Screen::PanelA), scale, 1.0 / 6.0));
  BoardText read(kBoardTextLength, '.');
  for (int i = 0; i < 2 * kCyclesToMeasure && read[104] != 'X'; ++i) read = screen.ReadScreen();
  ASSERT_EQ(read[104], 'X');
  EXPECT_EQ(screen.ReadFinalScore(), game.Score());
  EXPECT_EQ(screen.ReadTokens(), game.Tokens());
  EXPECT_NEAR(PageScale.scale, scale, 1e-9);
  EXPECT_FALSE(ZoomResetPending);
}

// A drag played at any scale presses on the cell it means and lets go on
// the cell it aims at.
TEST_F(PageScaleTest, DragsLandInTheirCells) {
  for (double scale : {1.25, 1.5, 1.75, 2.0, 2.5, 3.0}) {
    ResetGameScreenState();
    const std::string what = "at " + std::to_string(scale);
    const ScaledWindow picture = RenderScaledWindow(PlayedGame(3, 4), ViewOf(Screen::Board), scale);
    const Point origin = picture.pageOrigin;
    PictureBrowser browser = AddPictureBrowser(picture, {20, 10});
    GameScreen screen;
    ASSERT_TRUE(LocateWithin(screen, kCyclesToMeasure)) << what;
    screen.ReadScreen();
    ASSERT_EQ(ScreenState, 3) << what;
    PlayActive = 1;
    HintPlayActive = 1;
    // Corners and middle of the board, both ways.
    const int moves[][2] = {{0, 99}, {99, 0}, {9, 90}, {45, 54}, {12, 13}};
    for (const auto& move : moves) {
      browser.page->ClearEvents();
      screen.ExecuteMove({move[0], move[1]});
      Point press{-1, -1}, release{-1, -1};
      for (const FakeMouseEvent& e : browser.page->MouseEvents()) {
        if (e.kind == FakeMouseEvent::Kind::Press) press = e.local;
        if (e.kind == FakeMouseEvent::Kind::Release) release = e.local;
      }
      // The page's device pixel back to the game's page and window point.
      auto cell = [&](Point local) {
        const double x = (local.x + 0.5) / scale - 0.5, y = (local.y + 0.5) / scale - 0.5;
        return quarro::CellAt({static_cast<int>(std::lround(x)) + quarro::kPageOrigin.x,
                               static_cast<int>(std::lround(y)) + quarro::kPageOrigin.y});
      };
      EXPECT_EQ(cell(press), move[0]) << what << " press " << press.x << "," << press.y;
      EXPECT_EQ(cell(release), move[1]) << what << " release " << release.x << "," << release.y;
    }
    (void)origin;
    desktop.DestroyWindow(*browser.frame);
  }
}

// At 1:1 nothing of the scale machinery comes into play: the picture is the
// capture itself.
TEST_F(PageScaleTest, OneToOneKeepsTheCaptureAsItIs) {
  quarro::FakeBrowser& browser = AddBrowser();
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen, kCyclesToMeasure));
  EXPECT_TRUE(PageScale.IsIdentity());
  EXPECT_EQ(screen.ReadScreen(), browser.ExpectedText());
  EXPECT_TRUE(PageScale.IsIdentity());
  // Pages without an anchor are searched at other scales too, and must not
  // be taken for one.
  for (Screen page : {Screen::Lobby, Screen::Continue, Screen::ContinueGame}) {
    browser.Show(page, 0, page == Screen::Lobby);
    for (int i = 0; i < kCyclesToMeasure + 2; ++i) screen.ReadScreen();
    EXPECT_TRUE(PageScale.IsIdentity()) << quarro::ScreenName(page);
    EXPECT_EQ(screen.ReadScreen(), browser.ExpectedText()) << quarro::ScreenName(page);
  }
}

// Page pixels kept from the last capture where it did not change: a board
// that moves on is read anew, every time.
TEST_F(PageScaleTest, ABoardThatChangesIsReadAnew) {
  PictureBrowser browser =
      AddPictureBrowser(RenderScaledWindow(PlayedGame(5, 3), ViewOf(Screen::Board), 1.5));
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen, kCyclesToMeasure));
  // The capture kept (written over where it changed) is the window as it is,
  // and its page pixels those made afresh from it.
  auto largestDifference = [](const CxImage& a, const CxImage& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 256;
    int most = 0;
    for (int y = 0; y < a.Height(); ++y) {
      for (int k = 0; k < 3 * a.Width(); ++k) {
        most = std::max(most, std::abs(a.RowFromTop(y)[k] - b.RowFromTop(y)[k]));
      }
    }
    return most;
  };
  auto keptAsItIs = [&](int moves) {
    Rect r;
    ASSERT_TRUE(desktop.WindowRect(browser.frame->Handle(), &r));
    CxImage now;
    ASSERT_TRUE(desktop.CaptureScreen(r.left, r.top, r.Width(), r.Height(), &now));
    ASSERT_NE(DeviceSnapshot, nullptr) << moves;
    ASSERT_NE(GameSnapshot, nullptr) << moves;
    EXPECT_EQ(largestDifference(now, *DeviceSnapshot), 0) << moves;
    const Bitmap afresh = UnstretchPage(*DeviceSnapshot, PageScale);
    ASSERT_NE(afresh, nullptr);
    EXPECT_LE(largestDifference(*afresh, *GameSnapshot), 1) << moves;
  };
  for (int moves : {4, 9, 20, 21}) {
    const quarro::Game game = PlayedGame(5, moves);
    browser.Show(RenderScaledWindow(game, ViewOf(Screen::Board), 1.5));
    EXPECT_EQ(screen.ReadScreen(), quarro::PerfectReading(game, Screen::Board)) << moves;
    keptAsItIs(moves);
    // And once more with nothing changed.
    EXPECT_EQ(screen.ReadScreen(), quarro::PerfectReading(game, Screen::Board)) << moves;
    keptAsItIs(moves);
  }
}

// Scales of a laptop's display times a zoom step that lie a per cent from
// another plausible scale (1.125 from 10/9, 1.35 from 4/3, 1.575 from 1.6)
// or have many pixel phases (1.5625 has 25, a sixteenth of a device pixel
// apart): the anchor's own patch gives the page back within rounding at the
// near scale too, and the phase is found only to a fraction of a pixel. The
// scale comes out exact whether or not the page area's origin is known, and
// wherever the window's picture starts on the page's pixel grid.
#ifdef NDEBUG
constexpr double kNearScales[] = {1.125, 1.5625, 1.35, 1.3125, 1.575};
constexpr int kCuts[] = {0, 1, 3};
#else
constexpr double kNearScales[] = {1.125, 1.575};
constexpr int kCuts[] = {0, 1};
#endif
TEST_F(PageScaleTest, NearScalesAreToldApart) {
  const quarro::Game game = PlayedGame(1, 0);
  for (double scale : kNearScales) {
    const ScaledWindow window = RenderScaledWindow(game, ViewOf(Screen::Board), scale);
    for (int cut : kCuts) {
      // The window's picture without its first `cut` columns and rows.
      const Bitmap picture = CopyRegion(window.picture, cut, cut, window.picture.Width() - cut,
                                        window.picture.Height() - cut);
      ASSERT_NE(picture, nullptr);
      const ItemRect all{0, 0, picture->Width() - 1, picture->Height() - 1};
      const Point origin{window.pageOrigin.x - cut, window.pageOrigin.y - cut};
      for (bool originKnown : {false, true}) {
        const std::string what = std::to_string(scale) + " cut " + std::to_string(cut) +
                                 (originKnown ? " origin known" : "");
        ScaleFinding finding;
        ASSERT_TRUE(
            MeasurePageScale(*picture, originKnown ? &origin : nullptr, all, false, &finding))
            << what;
        EXPECT_NEAR(finding.mapping.scale, scale, 1e-9) << what;
        EXPECT_EQ(finding.state, 3) << what;
      }
    }
  }
}

// A browser that shows each zoom key's page a second and a half late, as
// one compositing on a busy CPU does: a picture of the page before the key
// is not taken for the key's page, so the stepping ends at 1:1 (80 % at a
// display scale of 1.25) after one reset, not a step past it.
TEST_F(PageScaleTest, ZoomStepsWaitForTheBrowserToRedraw) {
  quarro::FakeBrowser& browser =
      AddBrowser({.zoomPercent = 125, .displayScale = 1.25, .zoomRedrawMs = 1500});
  GameScreen screen;
  bool stepping = false;
  for (int i = 0; i < 160 && !(stepping && !ZoomBeingSet()); ++i) {
    screen.LocateGame();
    stepping = stepping || ZoomBeingSet();
    desktop.RunFor(250);
  }
  ASSERT_TRUE(stepping);
  EXPECT_FALSE(ZoomBeingSet());
  EXPECT_EQ(browser.ZoomPercent(), 80);
  int resets = 0;
  for (const auto& sent : desktop.InputLog()) {
    resets += sent.input.kind == Input::Kind::Keyboard && sent.input.key.virtualKey == 0x30 &&
              (sent.input.key.flags & key_flags::KeyUp) == 0;
  }
  EXPECT_EQ(resets, 1);
  BoardText read(kBoardTextLength, '.');
  for (int i = 0; i < kCyclesToMeasure && read != browser.ExpectedText(); ++i) {
    desktop.RunFor(500);
    read = screen.ReadScreen();
  }
  EXPECT_EQ(read, browser.ExpectedText());
  EXPECT_TRUE(PageScale.IsIdentity());
}

// The user zooms the page while it is watched: the scale is measured again,
// and again when the zoom goes back. A window of no known browser: nothing
// is sized or zoomed for it, and the pixel phase is found without a page
// area to go by.
TEST_F(PageScaleTest, ZoomChangesAreMeasuredAgain) {
  const quarro::Game game = PlayedGame(17, 12);
  PictureBrowser browser = AddPictureBrowser(RenderScaledWindow(game, ViewOf(Screen::Board), 2.0),
                                             {40, 30}, "PictureViewer");
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen, kCyclesToMeasure));
  EXPECT_NEAR(PageScale.scale, 2.0, 1e-9);
  for (double scale : {1.25, 1.5, 1.0}) {
    // The window keeps its size; only what it shows changes.
    ScaledWindow picture = RenderScaledWindow(game, ViewOf(Screen::Board), scale);
    browser.Show(std::move(picture));
    // The anchor is missed, looked for through a walk of the sectors, then
    // the page measured.
    int cycles = 0;
    do {
      screen.ReadScreen();
    } while (++cycles < kCyclesToMeasure && !(screen.IsReady() && ScreenState == 3));
    const BoardText read = screen.ReadScreen();
    EXPECT_NEAR(PageScale.scale, scale, 1e-9);
    EXPECT_EQ(read, quarro::PerfectReading(game, Screen::Board)) << scale;
  }
}

// A page read at its scale, then captures of it at another: a real browser
// draws a page a hair unlike the renderer, so one a hair off is the page at
// its scale; a single capture at a scale far off is one caught while the
// browser redrew. Only the same new scale measured on two captures in a row
// is the user's zoom: the game is read there and the zoom reset.
TEST_F(PageScaleTest, OnlyANewScaleMeasuredTwiceInARowIsTheUsersZoom) {
  // A scale is measured after a walk of the sectors misses the anchor.
  constexpr int kMissesBeforeMeasuring = 8;
  struct Case {
    const char* what;
    double inForce;
    double shown;
    int captures;  // of the page at `shown`, then it is shown at `inForce`
    bool followed;
  };
  const Case cases[] = {
      {"117 % read as 115 %", 1.75 * 2 / 3, 60.0 / 52, 2 * kMissesBeforeMeasuring, false},
      {"117 % once at 131 %", 1.75 * 2 / 3, 1.75 * 0.75, kMissesBeforeMeasuring, false},
      {"117 % zoomed to 131 %", 1.75 * 2 / 3, 1.75 * 0.75, kMissesBeforeMeasuring + 1, true},
      {"100 % read as 102 %", 1.0, 60.0 / 59, 2 * kMissesBeforeMeasuring, false},
      {"100 % zoomed to 110 %", 1.0, 1.1, kMissesBeforeMeasuring + 1, true},
  };
  const quarro::Game game = PlayedGame(17, 12);
  // The window at `inForce` with its page shown at `scale`: the frame and the
  // page area stay as they are.
  auto pageAt = [&](double inForce, double scale) {
    ScaledWindow window = RenderScaledWindow(game, ViewOf(Screen::Board), inForce);
    const ScaledWindow zoomed = RenderScaledWindow(game, ViewOf(Screen::Board), scale);
    const Point to = window.pageOrigin, from = zoomed.pageOrigin;
    const int width = std::min(window.page.width, zoomed.page.width);
    const int height = std::min(window.page.height, zoomed.page.height);
    for (int y = 0; y < height; ++y) {
      std::memcpy(window.picture.RowFromTop(to.y + y) + 3 * to.x,
                  zoomed.picture.RowFromTop(from.y + y) + 3 * from.x, 3 * width);
    }
    return window;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGameScreenState();
    PictureBrowser browser = AddPictureBrowser(pageAt(c.inForce, c.inForce));
    GameScreen screen;
    // Found, measured, and its zoom reset and stepped (the picture stays as
    // it is: the zoom is where it should be) before anything is shown.
    for (int i = 0; i < 30 && !(screen.IsReady() && !ZoomBeingSet() && !ZoomResetPending); ++i) {
      screen.LocateGame();
      desktop.RunFor(500);
    }
    ASSERT_TRUE(LocateWithin(screen));
    ASSERT_FALSE(ZoomResetPending);
    ASSERT_NEAR(PageScale.scale, c.inForce, 1e-9);
    const std::size_t keys = desktop.InputLog().size();

    browser.Show(pageAt(c.inForce, c.shown));
    for (int i = 0; i < c.captures - 1; ++i) screen.LocateGame();
    // Not before the same scale is measured on the next capture.
    EXPECT_NEAR(PageScale.scale, c.inForce, 1e-9);
    EXPECT_FALSE(ZoomResetPending);
    const bool read = screen.LocateGame();
    if (c.followed) {
      EXPECT_TRUE(read);
      EXPECT_NEAR(PageScale.scale, c.shown, 1e-9);
      EXPECT_TRUE(ZoomResetPending);
      // Ctrl+0 at once: the window has long been the game's.
      screen.LocateGame();
      EXPECT_EQ(desktop.InputLog().size(), keys + 4);
    } else {
      browser.Show(pageAt(c.inForce, c.inForce));
      EXPECT_TRUE(LocateWithin(screen, kCyclesToMeasure));
      EXPECT_NEAR(PageScale.scale, c.inForce, 1e-9);
      EXPECT_FALSE(ZoomResetPending);
      desktop.RunFor(4000);
      for (int i = 0; i < 3; ++i) screen.LocateGame();
      EXPECT_EQ(desktop.InputLog().size(), keys);
    }
    desktop.DestroyWindow(*browser.frame);
  }
}

}  // namespace
