// Playing moves: the input sequence, its timing, and what the game makes of it.
#include "screen/activity_log.h"
#include "screen/screen_test_util.h"

namespace {

using quarro::BrowserEvent;
using quarro::Screen;

// The fixture puts a fake browser on a fake desktop, lets a GameScreen find and read the board,
// then judges each action by the input log, the fake clock and what the game in the browser
// recorded. A test notes the log's size before it acts and looks only at what was added after.
// GoogleTest builds a new fixture for each test, so the screen under test starts unlocated every
// time.
class Executor : public ScreenTest {
 protected:
  // Ready on the board screen, cells read.
  quarro::FakeBrowser& ReadyBrowser(const quarro::BrowserOptions& options = {},
                                    Point at = {40, 30}) {
    // Locating comes before reading, and both before any move, because ExecuteMove returns at once
    // while the screen is not ready. The checks are EXPECT, not ASSERT, since an ASSERT cannot be
    // used in a function that returns a value.
    quarro::FakeBrowser& b = AddBrowser(options, at);
    EXPECT_TRUE(LocateWithin(screen));
    EXPECT_EQ(screen.ReadScreen(), b.ExpectedText());
    desktop.ClearOutlines();
    return b;
  }
  // Cursor positions of the absolute moves, and the button flags, in order.
  struct Step {
    char what;  // 'm' move, 'd' down, 'u' up
    Point at;
    std::uint64_t time;
    std::uint32_t flags;
  };
  // `from` is an index into the desktop's whole input log, not into the steps returned, so callers
  // pass the log's size as it was before the action. The move flag is tested first, then the left
  // and right presses; whatever remains counts as a release.
  std::vector<Step> Steps(std::size_t from = 0) const {
    std::vector<Step> out;
    const auto& log = desktop.InputLog();
    for (std::size_t i = from; i < log.size(); ++i) {
      const MouseInput& m = log[i].input.mouse;
      if (log[i].input.kind != Input::Kind::Mouse) continue;
      const char what = (m.flags & mouse_flags::Move)                                  ? 'm'
                        : (m.flags & (mouse_flags::LeftDown | mouse_flags::RightDown)) ? 'd'
                                                                                       : 'u';
      out.push_back({what, log[i].cursorAfter, log[i].time, m.flags});
    }
    return out;
  }
  // Auto-play without a hint: ExecuteMove then acts only while the game window is active. The
  // flags live outside the screen object, so tests set them directly.
  void Play() {
    PlayActive = 1;
    HintPlayActive = 0;
  }
  GameScreen screen;
};

// A legal move of the game shown, as board-text positions.
MoveList SomeMove(const quarro::Game& game) {
  // The list is empty when no move is found. ExecuteMove does nothing with an empty list and still
  // returns true, so callers assert that there is a move first.
  int from = 0, to = 0;
  if (!quarro::ChooseGreedyMove(game, &from, &to)) return {};
  return {from, to};
}

TEST_F(Executor, DragsMoveTheStackInTheGame) {
  quarro::FakeBrowser& browser = ReadyBrowser(StillPictures());
  Play();
  for (int i = 0; i < 12; ++i) {
    const MoveList move = SomeMove(browser.GetGame());
    ASSERT_FALSE(move.empty());
    // The same move is applied to a copy of the game, so the whole board is compared afterwards
    // and not just the event.
    quarro::Game expected = browser.GetGame();
    expected.Move(move[0], move[1]);
    // Parks the cursor away from the drag, so that finding it here again proves it was put back.
    desktop.UserMoveCursor({5, 5});
    EXPECT_TRUE(screen.ExecuteMove(move));
    ASSERT_FALSE(browser.Events().empty());
    EXPECT_EQ(browser.Events().back(), (BrowserEvent{BrowserEvent::Kind::Move, move[0], move[1]}));
    EXPECT_EQ(browser.GetGame().BoardText(), expected.BoardText());
    EXPECT_EQ(desktop.CursorPos(), (Point{5, 5}));  // put back
    if (browser.GetView().screen != Screen::Board) break;
    ASSERT_EQ(screen.ReadScreen(), browser.ExpectedText());
  }
}

// The zoom shifts the anchor, so the fresh look ExecuteMove takes before a drag no longer finds it
// at the place that was read. ExecuteMove returns true whether or not it played, so the untouched
// input log is the real check: not even a cursor move may be sent.
TEST_F(Executor, NoDragOnABoardZoomedSinceItWasRead) {
  quarro::FakeBrowser& browser = ReadyBrowser();
  Play();
  const MoveList move = SomeMove(browser.GetGame());
  ASSERT_FALSE(move.empty());
  browser.UserZoomKeys(+1);  // Ctrl+plus between the reading and the drag
  ASSERT_NE(browser.ZoomPercent(), 100);
  const std::size_t inputs = desktop.InputLog().size();
  EXPECT_TRUE(screen.ExecuteMove(move));
  EXPECT_EQ(desktop.InputLog().size(), inputs);
  for (const BrowserEvent& e : browser.Events()) {
    EXPECT_NE(e.kind, BrowserEvent::Kind::Move);
    EXPECT_NE(e.kind, BrowserEvent::Kind::IllegalMove);
  }
}

TEST_F(Executor, DragFollowsItsPathAndTiming) {
  // With the window at the desktop's origin, the points given to DragBetween can be compared
  // directly with cursor positions.
  quarro::FakeBrowser& browser = ReadyBrowser({}, {0, 0});
  desktop.UserMoveCursor({700, 20});
  const std::size_t start = desktop.InputLog().size();
  ASSERT_TRUE(DragBetween(browser.Handle(), {100, 300}, {190, 210}, 0, true, 20, 0, 0, false, 0));
  const std::vector<Step> s = Steps(start);
  ASSERT_EQ(s.size(), 7u);
  // In order: to the start, press, halfway, just past the target, the target, release, cursor
  // back. Two steps over 90 pixels each way make 45, so halfway is (100 + 45, 300 - 45) = (145,
  // 255); the point past the target is one right and one up, (191, 209).
  const char* kinds = "mdmmmum";
  const Point at[] = {{100, 300}, {100, 300}, {145, 255}, {191, 209},
                      {190, 210}, {190, 210}, {700, 20}};
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].what, kinds[i]) << i;
    EXPECT_EQ(s[i].at, at[i]) << i;
  }
  EXPECT_EQ(s[0].flags, mouse_flags::Move | mouse_flags::Absolute | mouse_flags::VirtualDesk);
  EXPECT_EQ(s[1].time - s[0].time, 0u);
  EXPECT_EQ(s[2].time - s[1].time, 0u);
  EXPECT_EQ(s[3].time - s[2].time, 50u);
  EXPECT_EQ(s[4].time - s[3].time, 50u);
  // The last wait is 100 ms and then 8 to 15 ms at random, with a hold of 0: 108 to 115 in all.
  EXPECT_GE(s[5].time - s[4].time, 108u);
  EXPECT_LE(s[5].time - s[4].time, 115u);
  EXPECT_EQ(s[6].time - s[5].time, 20u);

  // Same row, leftwards: dy is 0 and the halfway point stays on the row.
  const std::size_t next = desktop.InputLog().size();
  DragBetween(browser.Handle(), {300, 200}, {100, 200}, 0, false, 0, 0, 0, false, 0);
  const std::vector<Step> t = Steps(next);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[2].at, (Point{200, 200}));
}

// The user's own hand on the button while a drag is made: the drag is
// released at once where the cursor is, the cursor left under the hand, the
// game plays nothing and the activity log says the drag was interrupted. A
// press let go at once (a click) does the same; before the press, no press.
TEST_F(Executor, UserHandDuringADragReleasesItUnplayed) {
  quarro::FakeBrowser& browser = ReadyBrowser();
  Play();
  struct Case {
    const char* what;
    std::uint64_t at;  // after the drag began, ms
    bool letGo;
  };
  // The drag moves at 0, 50 and 100 ms and watches for the hand every 10 ms. So 70 falls in the
  // wait past the target and 180 in the wait on it, both exactly on a check, which is why the
  // release can be expected at that very millisecond.
  const Case cases[] = {
      {"held from the middle", 70, false},
      {"a click near the end", 180, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MoveList move = SomeMove(browser.GetGame());
    ASSERT_FALSE(move.empty());
    const std::string board = browser.GetGame().BoardText();
    const std::size_t start = desktop.InputLog().size(), events = browser.Events().size();
    const std::uint64_t begun = desktop.Now();
    desktop.UserAt(begun + c.at, [&] {
      desktop.UserButton(virtual_keys::LeftButton, true);
      // Once let go the button is no longer down at the next check; only the changed count of
      // presses still tells of the hand.
      if (c.letGo) desktop.UserButton(virtual_keys::LeftButton, false);
    });
    EXPECT_TRUE(screen.ExecuteMove(move));
    const std::vector<Step> s = Steps(start);
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[1].what, 'd');
    EXPECT_EQ(s.back().what, 'u');
    EXPECT_EQ(s.back().time - begun, c.at);
    // An interrupted drag skips putting the cursor back, so it stays where the release happened.
    EXPECT_EQ(desktop.CursorPos(), s.back().at);
    for (std::size_t i = events; i < browser.Events().size(); ++i) {
      EXPECT_NE(browser.Events()[i].kind, BrowserEvent::Kind::Move);
      EXPECT_NE(browser.Events()[i].kind, BrowserEvent::Kind::IllegalMove);
    }
    EXPECT_EQ(browser.GetGame().BoardText(), board);
    const std::vector<std::string> lines = Activity().RecentLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" drag-interrupted " + std::to_string(move[0]) + " " +
                                std::to_string(move[1])),
              std::string::npos)
        << lines.back();
    // A button still held would make the next ExecuteMove return before sending anything.
    desktop.UserButton(virtual_keys::LeftButton, false);
  }
  // Undisturbed, the same drag is played.
  const MoveList move = SomeMove(browser.GetGame());
  screen.ExecuteMove(move);
  ASSERT_FALSE(browser.Events().empty());
  EXPECT_EQ(browser.Events().back(), (BrowserEvent{BrowserEvent::Kind::Move, move[0], move[1]}));
}

TEST_F(Executor, ClickTimingAndTheDegenerateRectangle) {
  quarro::FakeBrowser& browser = ReadyBrowser({}, {0, 0});
  // Repeated because the point and the hold are random. The right and bottom edges are excluded: x
  // is 400 to 409 and y 300 to 304. The hold is 8 ms plus 0 to 7.
  for (int i = 0; i < 50; ++i) {
    const std::size_t start = desktop.InputLog().size();
    ASSERT_TRUE(ClickInRect(browser.Handle(), {400, 300, 410, 305}, 0, true, false, 50, 50, 8));
    const std::vector<Step> s = Steps(start);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_GE(s[0].at.x, 400);
    EXPECT_LT(s[0].at.x, 410);
    EXPECT_GE(s[0].at.y, 300);
    EXPECT_LT(s[0].at.y, 305);
    EXPECT_EQ(s[1].time - s[0].time, 50u);
    EXPECT_GE(s[2].time - s[1].time, 8u);
    EXPECT_LE(s[2].time - s[1].time, 15u);
    EXPECT_EQ(s[3].time - s[2].time, 50u);
  }
  // Right not beyond left, bottom not beyond top: the corner, no division by zero.
  const std::size_t start = desktop.InputLog().size();
  ASSERT_TRUE(ClickInRect(browser.Handle(), {0, 10, 0, 10}, 0, false, false, 0, 0, 0));
  ASSERT_TRUE(ClickInRect(browser.Handle(), {30, 40, 20, 40}, 0, false, true, 0, 0, 0));
  const std::vector<Step> s = Steps(start);
  // A single click without cursor restore is move, press, release; the double click adds another
  // press and release. So the second call's cursor move is step 3.
  ASSERT_EQ(s.size(), 3u + 5u);
  EXPECT_EQ(s[0].at, (Point{0, 10}));
  EXPECT_EQ(s[3].at, (Point{30, 40}));
}

// The points include corners of both monitors, where rounding errors show. On a span of 3200
// pixels starting at -1280, x 0 is offset 1280 and encodes as 26215, which Windows turns back into
// 1280; rounded down to 26214 it would give 1279, one pixel short.
TEST_F(Executor, MovesReachEveryPixelOfEveryMonitor) {
  desktop.AddMonitor({-1280, -200, 0, 824});
  for (Point p : {Point{0, 0}, Point{1, 1}, Point{1919, 1079}, Point{-1280, -200}, Point{-1, 823},
                  Point{-640, 512}, Point{957, 3}}) {
    MoveCursorTo(p.x, p.y);
    EXPECT_EQ(desktop.CursorPos(), p);
  }
}

TEST_F(Executor, PlaysAGameOnASecondMonitorLeftOfThePrimary) {
  desktop.AddMonitor({-1280, -200, 0, 824});
  quarro::FakeBrowser& browser = ReadyBrowser({}, {-1100, -150});
  Play();
  const MoveList move = SomeMove(browser.GetGame());
  screen.ExecuteMove(move);
  ASSERT_FALSE(browser.Events().empty());
  EXPECT_EQ(browser.Events().back(), (BrowserEvent{BrowserEvent::Kind::Move, move[0], move[1]}));
}

// The move asks for the primary button, which is the physical right one when swapped. The game
// must still see an ordinary move.
TEST_F(Executor, SwappedButtonsPressTheRightButton) {
  quarro::FakeBrowser& browser = ReadyBrowser();
  desktop.SetMouseButtonsSwapped(true);
  Play();
  const MoveList move = SomeMove(browser.GetGame());
  const std::size_t start = desktop.InputLog().size();
  screen.ExecuteMove(move);
  const std::vector<Step> s = Steps(start);
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[1].flags, mouse_flags::RightDown);
  ASSERT_FALSE(browser.Events().empty());
  EXPECT_EQ(browser.Events().back().kind, BrowserEvent::Kind::Move);
}

TEST_F(Executor, FlagsForegroundAndHeldButtonGateEveryAction) {
  quarro::FakeBrowser& browser = ReadyBrowser();
  const MoveList move = SomeMove(browser.GetGame());
  FakeWindow& other = desktop.AddWindow({"Other", "Other", {1200, 0, 1300, 100}});
  struct Case {
    const char* what;
    bool play, hint, front, held;
    bool acts;
  };
  // A held button stops everything, even a hint play. Auto-play needs the browser in front; a hint
  // play does not. Only whether input was sent is compared, so it does not matter that the same
  // move is offered again after it was played.
  const Case cases[] = {
      {"not playing", false, false, true, false, false},
      {"auto-play in front", true, false, true, false, true},
      {"auto-play behind", true, false, false, false, false},
      {"hint play behind", true, true, false, false, true},
      {"button held", true, true, true, true, false},
  };
  for (const Case& c : cases) {
    PlayActive = c.play;
    HintPlayActive = c.hint;
    desktop.SetForegroundWindow(c.front ? browser.Handle() : other.Handle());
    desktop.SetKeyState(virtual_keys::LeftButton, c.held);
    const std::size_t before = desktop.InputLog().size();
    EXPECT_TRUE(screen.ExecuteMove(move));
    EXPECT_EQ(desktop.InputLog().size() > before, c.acts) << c.what;
    desktop.SetKeyState(virtual_keys::LeftButton, false);
  }
}

TEST_F(Executor, PlayAgainNeedsTheSettingOrAHintPlay) {
  quarro::FakeBrowser& browser = AddBrowser();
  browser.SetGame(PlayedGame(5, 50));
  browser.Show(Screen::PanelA);
  BoardText read(kBoardTextLength, '.');
  // Reads up to eight times until the play-again mark appears at 104, the element clicked below.
  for (int i = 0; i < 8 && read[104] != 'X'; ++i) read = screen.ReadScreen();
  ASSERT_EQ(read[104], 'X');
  FakeWindow& other = desktop.AddWindow({"Other", "Other", {1200, 0, 1300, 100}});
  desktop.SetForegroundWindow(other.Handle());
  AlwaysPlayAgain = false;
  Play();
  screen.ExecuteMove({104});
  EXPECT_TRUE(browser.Events().empty());
  HintPlayActive = 1;  // the user asked, so even with the browser behind
  screen.ExecuteMove({104});
  ASSERT_EQ(browser.Events().size(), 1u);
  EXPECT_EQ(browser.Events()[0].kind, BrowserEvent::Kind::PlayAgain);
  // The portal shows one of its interstitials before the next game.
  EXPECT_TRUE(quarro::IsInterstitial(browser.GetView().screen));
}

TEST_F(Executor, ListsAreClickedOneByOneWithAPause) {
  quarro::FakeBrowser& browser = ReadyBrowser();
  Play();
  int timerRuns = 0;
  desktop.SetTimer(1, 100, [&](unsigned) { ++timerRuns; });
  const std::size_t start = desktop.InputLog().size();
  // 200 and -1 name nothing and are passed over; the rest are clicked.
  screen.ExecuteMove({105, 200, 106, -1});
  const std::vector<Step> s = Steps(start);
  // Two clicks of four steps each. Step 3 is the first click's cursor return and step 4 the second
  // click's move; the pauses after 105 and after 200 both lie between them.
  ASSERT_EQ(s.size(), 8u);
  // 1204 ms between elements, even the ones that do nothing.
  EXPECT_GE(s[4].time - s[3].time, 2 * 1204u);
  EXPECT_GT(timerRuns, 10);  // the pauses dispatch messages
  EXPECT_TRUE(browser.Events().empty());
  // A pair out of range is no drag at all.
  const std::size_t before = desktop.InputLog().size();
  // Two elements take the drag path, which needs both positions in range; one bad end is enough to
  // send nothing.
  screen.ExecuteMove({5, 114});
  EXPECT_EQ(desktop.InputLog().size(), before);
}

TEST_F(Executor, WaitsAfterADragWhileTheWarningShows) {
  // Fill a column so the warning lamp lights.
  quarro::Game game = quarro::Game::Empty();
  // Positions count ten to a row, so column 3 of row 9 is 93 and column 5 is 95: the move below
  // puts piece 2 on piece 3 and leaves the full column, and so the lamp, as it was.
  for (int row = 0; row < 10; ++row)
    game.Set(0, row, quarro::Piece{static_cast<std::int8_t>(row % 2)});
  game.Set(3, 9, quarro::Piece{2});
  game.Set(5, 9, quarro::Piece{3});
  AddBrowser();
  quarro::FakeBrowser& browser =
      *static_cast<quarro::FakeBrowser*>(desktop.Find(desktop.ForegroundWindow()));
  browser.SetGame(game);
  ASSERT_TRUE(LocateWithin(screen));
  const BoardText read = screen.ReadScreen();
  ASSERT_EQ(read[111], 'X');
  Play();
  const std::uint64_t t0 = desktop.Now();
  screen.ExecuteMove({93, 95});
  const std::uint64_t withWarning = desktop.Now() - t0;
  // The drag itself waits 50 + 50 + 100 ms, then 8 to 15, then 20 before the cursor goes back: 228
  // to 235. The warning adds 1500.
  EXPECT_GE(withWarning, 1500u + 228u);
  EXPECT_LE(withWarning, 1500u + 240u);
  // Without the warning a drag is about 230 ms.
  browser.SetGame(PlayedGame(3, 0));
  ASSERT_EQ(screen.ReadScreen()[111], '.');
  const MoveList move = SomeMove(browser.GetGame());
  const std::uint64_t t1 = desktop.Now();
  screen.ExecuteMove(move);
  EXPECT_LE(desktop.Now() - t1, 240u);
}

TEST_F(Executor, AWindowClosedDuringThePauseGetsNoMoreInput) {
  quarro::FakeBrowser& browser = ReadyBrowser();
  Play();
  // With a hint play the loop does not stop when the window is no longer active, so the later
  // clicks are really attempted and it is ClickInRect's own window check that must hold them back.
  HintPlayActive = 1;
  // The first click takes about 115 ms, so the timer fires in the pause after it. It repeats,
  // hence the check that the window is still there.
  desktop.SetTimer(3, 500, [&](unsigned) {
    if (browser.IsAlive()) desktop.DestroyWindow(browser);
  });
  const std::size_t start = desktop.InputLog().size();
  // Three elements: clicks one by one (two would be a drag).
  EXPECT_TRUE(screen.ExecuteMove({105, 106, 107}));
  EXPECT_EQ(Steps(start).size(), 4u);  // the first click only
  EXPECT_FALSE(browser.IsAlive());
}

TEST_F(Executor, NothingHappensForAClosedWindow) {
  quarro::FakeBrowser& browser = ReadyBrowser();
  const WindowHandle h = browser.Handle();
  desktop.DestroyWindow(browser);
  const std::size_t before = desktop.InputLog().size();
  // Both give up before the cursor is touched, so false comes with an unchanged log.
  EXPECT_FALSE(ClickInRect(h, {1, 1, 5, 5}, 0, true, false, 0, 0, 0));
  EXPECT_FALSE(DragBetween(h, {1, 1}, {5, 5}, 0, true, 0, 0, 0, false, 0));
  EXPECT_EQ(desktop.InputLog().size(), before);
}

}  // namespace
