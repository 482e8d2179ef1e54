// The play cycle on the fake desktop with the reference game, in virtual time.
#include "app/play_cycle.h"

#include <gtest/gtest.h>

#include "screen/activity_log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "engine/arrivals.h"
#include "engine/search_thread.h"
#include "game/browser/fake_browser.h"
#include "game/policy.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_screen_on_failure.h"
#include "screen/page_prep.h"
#include "screen/page_scale_finder.h"
#include "settings/settings.h"
#include "sim/assistant_scene.h"

namespace {

using quarro::BrowserEvent;
using quarro::Screen;
using namespace timer_ids;

void ResetAll() {
  ASSERT_TRUE(WaitForSearch(std::chrono::seconds(60)));
  ResetAssistant();
  std::srand(1);
}

// A game some greedy moves in, so its end panel shows a score and tokens.
quarro::Game PlayedGame(std::uint64_t seed, int moves) { return quarro::PlayGreedy(seed, moves); }

// Column 5's piece onto column 4 (board positions 95 to 94) makes five 1s
// on the bottom row; the 2s give the moves after it. Nothing arrives.
quarro::Game ClearOnTheBottomRow() {
  quarro::Game game = quarro::Game::Empty();
  const char* rows[] = {"2.2....2.2", "1111.1.2.2"};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < quarro::kColumns; ++c) {
      game.Set(c, quarro::kRows - 2 + r, quarro::PieceFromCode(rows[r][c]));
    }
  }
  return game;
}

// The assistant's scene, with its parts under short names.
class PlayCycleTest : public ::testing::Test {
 protected:
  ~PlayCycleTest() override {
    cycle.reset();
    ResetAll();
  }

  quarro::FakeBrowser& AddBrowser(const quarro::BrowserOptions& options = {}) {
    quarro::FakeBrowser& b = quarro::AddFakeBrowser(desktop, {40, 30}, options);
    desktop.SetForegroundWindow(b.Handle());
    return b;
  }

  bool RunUntil(const std::function<bool()>& done, std::uint64_t ms) {
    return scene.RunUntil(done, ms);
  }
  void RunFor(std::uint64_t ms) { RunUntil(nullptr, ms); }

  // Start-up, then monitoring until the game is located.
  void StartAndLocate() {
    cycle->Start();
    ASSERT_TRUE(RunUntil([&] { return screen.IsReady(); }, 10000));
  }

  Point ButtonCenter() {
    Rect r;
    desktop.WindowRect(autoPlayButton.Handle(), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void PressAutoPlay() { scene.PressAutoPlay(); }

  int BrowserMoves(const quarro::FakeBrowser& b) const {
    int n = 0;
    for (const BrowserEvent& e : b.Events()) n += e.kind == BrowserEvent::Kind::Move;
    return n;
  }

  AssistantScene scene{1};
  FakeDesktop& desktop = scene.desktop;
  ScreenOnFailure screenOnFailure{desktop};
  FakeWindow& mainWindow = scene.mainWindow;
  FakeButtonWindow& autoPlayButton = scene.autoPlay;
  RecordingPlayView& view = scene.view;
  GameScreen& screen = scene.screen;
  Engine& engine = scene.engine;
  std::unique_ptr<PlayCycle>& cycle = scene.cycle;
};

TEST_F(PlayCycleTest, AutoPlayCannotStartWithoutTheGame) {
  struct Case {
    const char* what;
    bool browser;  // a browser window that shows no game
    const char* monitorSays;
  };
  for (const Case& c : {Case{"no window", false, "Game Not Found"},
                        Case{"browser without the game", true, "Searching for game area"}}) {
    SCOPED_TRACE(c.what);
    FakeWindow* other = nullptr;
    if (c.browser) {
      other = &desktop.AddWindow({"Chrome_WidgetWin_1", "News", {40, 30, 900, 700}});
      desktop.SetForegroundWindow(other->Handle());
    }
    PressAutoPlay();
    EXPECT_EQ(PlayActive, 0);
    EXPECT_TRUE(desktop.Timers().empty());
    EXPECT_TRUE(view.looks.empty());
    EXPECT_TRUE(view.cursorMoves.empty());

    cycle->Start();
    RunFor(5000);
    // Lower case while the locator still owes the browser its zoom reset.
    std::string said = view.panes[0];
    said[0] = static_cast<char>(std::toupper(said[0]));
    EXPECT_EQ(said, c.monitorSays);
    EXPECT_EQ(view.panes[2], "Games: 0");
    EXPECT_TRUE(desktop.HasTimer(kMonitor));
    EXPECT_EQ(view.boardWrites, 0);
    for (unsigned id = kAutoPlay; id <= kAutoPlayPoll; ++id) {
      if (id != kElapsedEnable) {
        EXPECT_FALSE(desktop.HasTimer(id)) << id;
      }
    }
    if (other != nullptr) {
      // Back in front, where the locator may set the zoom of its page: a
      // press while that is under way is still refused, as the game was
      // never read there.
      desktop.SetForegroundWindow(other->Handle());
      RunUntil([] { return ZoomBeingSet(); }, 10000);
      PressAutoPlay();
      EXPECT_EQ(PlayActive, 0);
      EXPECT_TRUE(view.looks.empty());
      desktop.DestroyWindow(*other);
    }
    cycle = std::make_unique<PlayCycle>(screen, engine, view);
    ResetAll();
  }
}

TEST_F(PlayCycleTest, PlayTimeIndexArmsTheLimitAndForcesPlayAgain) {
  AddBrowser();
  StartAndLocate();
  struct Case {
    int playTime;
    std::uint32_t limit;  // 0: no timer 106
    bool playAgainAfter;
  };
  const Case cases[] = {{0, 3600000, true},  {1, 7200000, true},  {2, 14400000, true},
                        {3, 28800000, true}, {4, 57600000, true}, {5, 86400000, true},
                        {6, 0, false},       {7, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playTime);
    PlayTime = c.playTime;
    AlwaysPlayAgain = false;
    cycle->ToggleAutoPlay();
    ASSERT_EQ(PlayActive, 1);
    EXPECT_EQ(AlwaysPlayAgain, c.playAgainAfter);
    std::uint32_t limit = 0;
    for (const TimerInfo& t : desktop.Timers()) {
      if (t.id == kPlayTimeLimit) limit = t.period;
    }
    EXPECT_EQ(limit, c.limit);
    EXPECT_EQ(view.looks.back(), true);
    cycle->ToggleAutoPlay();
    ASSERT_EQ(PlayActive, 0);
    EXPECT_EQ(view.looks.back(), false);
    for (unsigned id : {kAutoPlay, kPlayTimeLimit, kElapsed, kKeepInFront}) {
      EXPECT_FALSE(desktop.HasTimer(id)) << id;
    }
  }
}

TEST_F(PlayCycleTest, TheHourLimitEndsAutoPlayAtTheNextEndPanel) {
  quarro::FakeBrowser& browser = AddBrowser();
  // A board with nothing to play keeps the hour cheap.
  browser.SetGame(quarro::Game::Empty());
  StartAndLocate();
  PlayTime = 0;
  // An hour of a board with nothing to play would otherwise end in the
  // no-progress stop long before the limit.
  cycle->WatchdogMs = 2 * 3600000;
  PressAutoPlay();
  ASSERT_EQ(PlayActive, 1);
  EXPECT_EQ(view.cursorMoves.back(), (Point{ButtonCenter().x, ButtonCenter().y - 25}));
  PlayDelayUnit = 100;  // a step every half minute is plenty here

  RunFor(3600000 - 1000);
  EXPECT_TRUE(AlwaysPlayAgain);
  EXPECT_EQ(view.panes[1], "00:59:59");
  RunFor(1500);
  EXPECT_FALSE(AlwaysPlayAgain);
  EXPECT_FALSE(desktop.HasTimer(kPlayTimeLimit));
  EXPECT_EQ(view.panes[1], "01:00:00");
  EXPECT_EQ(PlayActive, 1);  // plays on to the end of the game

  browser.SetGame(PlayedGame(5, 50));
  browser.Show(Screen::PanelA);
  ASSERT_TRUE(RunUntil([] { return PlayActive == 0; }, 120000));
  EXPECT_EQ(GamesPlayed, 1);
  EXPECT_EQ(view.looks.back(), false);
  RunFor(10000);
  for (const BrowserEvent& e : browser.Events()) {
    EXPECT_NE(e.kind, BrowserEvent::Kind::PlayAgain);
  }
  EXPECT_EQ(browser.GetView().screen, Screen::PanelA);
}

TEST_F(PlayCycleTest, ShowHintShowsTheEnginesMoveOnlyWhenIdle) {
  quarro::FakeBrowser& browser = AddBrowser();
  AlwaysHint = false;  // the monitor keeps its hands off the hint
  StartAndLocate();
  RunFor(1000);
  const int hintsBefore = view.hintWrites;

  cycle->ShowHint();
  RunUntil([&] { return view.hintWrites > hintsBefore; }, 2000);
  ASSERT_EQ(view.hintWrites, hintsBefore + 1);
  Engine::LoadBoard(browser.ExpectedText());
  const Engine::Move best = Engine::FindBestMove();
  EXPECT_EQ(view.hint, (MoveList{best.from, best.to}));
  EXPECT_EQ(view.board, browser.ExpectedText());

  // While auto-play runs, and while a move is still being played.
  PressAutoPlay();
  ASSERT_EQ(PlayActive, 1);
  cycle->ShowHint();
  cycle->ToggleAutoPlay();
  ASSERT_EQ(PlayActive, 0);
  cycle->MoveDone = 0;
  cycle->ShowHint();
  RunFor(100);
  EXPECT_EQ(view.hintWrites, hintsBefore + 1);
  EXPECT_FALSE(desktop.HasTimer(kHintPoll));
}

TEST_F(PlayCycleTest, EachEndPanelCountsOneGameAndTheFirstCountsWithoutPlay) {
  quarro::FakeBrowser& browser = AddBrowser();
  const quarro::Game first = PlayedGame(5, 50), second = PlayedGame(8, 70);
  browser.SetGame(first);
  browser.Show(Screen::PanelA);
  StartAndLocate();
  RunFor(10000);  // twenty readings of the same panel
  EXPECT_EQ(GamesPlayed, 1);
  EXPECT_EQ(view.panes[2], "Games: 1");
  EXPECT_EQ(view.panes[3], "HiScore: " + std::to_string(first.Score()));
  EXPECT_EQ(view.panes[4], "Tokens: " + std::to_string(first.Tokens()));

  browser.SetGame(second);
  browser.Show(Screen::Board);
  RunFor(2000);
  browser.Show(Screen::PanelB);
  RunFor(5000);
  EXPECT_EQ(GamesPlayed, 2);
  EXPECT_EQ(HighScore, std::max(first.Score(), second.Score()));
  EXPECT_EQ(TokensTotal, first.Tokens() + second.Tokens());
  EXPECT_EQ(view.panes[4], "Tokens: " + std::to_string(first.Tokens() + second.Tokens()));
}

TEST_F(PlayCycleTest, ABoardWithAFloatingPieceIsNeverPlayed) {
  quarro::FakeBrowser& browser = AddBrowser();
  quarro::Game settled = PlayedGame(3, 5);
  quarro::Game floating = settled;
  // A piece over an empty cell, as a misread or half-drawn page gives.
  for (int col = 0; col < quarro::kColumns; ++col) {
    const int landing = floating.LandingRow(col);
    if (landing >= 1) {
      floating.Set(col, landing - 1, quarro::Piece{2});
      break;
    }
  }
  ASSERT_FALSE(CellsCanRest(floating.BoardText()));
  browser.SetGame(floating);
  StartAndLocate();

  cycle->PlayHint();
  RunFor(3000);
  EXPECT_EQ(BrowserMoves(browser), 0);
  EXPECT_EQ(PlayActive, 0);

  PressAutoPlay();
  ASSERT_EQ(PlayActive, 1);
  RunFor(20000);
  EXPECT_EQ(BrowserMoves(browser), 0);
  EXPECT_EQ(PlayActive, 1);  // it waits and reads again
  EXPECT_EQ(view.panes[0], "Board cannot be read");

  browser.SetGame(settled);
  EXPECT_TRUE(RunUntil([&] { return BrowserMoves(browser) > 0; }, 20000));
  RunFor(1000);
  EXPECT_EQ(view.panes[0], "Playing...");
}

// A clear on the bottom row at the slow pace: what stood on it has fallen
// while its "+5" still floats over the board, and the game takes no drag
// until that is gone.
TEST_F(PlayCycleTest, NoDragWhileAClearsPointsStillFloatOverStandingCells) {
  quarro::BrowserOptions options;
  options.anim = quarro::AnimSpeed::Slow;
  quarro::FakeBrowser& browser = AddBrowser(options);
  browser.SetGame(ClearOnTheBottomRow());
  StartAndLocate();
  PressAutoPlay();
  ASSERT_EQ(PlayActive, 1);
  RunUntil([&] { return BrowserMoves(browser) >= 3; }, 30000);
  cycle->ToggleAutoPlay();
  const std::vector<std::string>& log = browser.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "move 95 94 points 5 score 5"), log.end());
  for (const std::string& line : log) EXPECT_FALSE(line.starts_with("busy ")) << line;
  EXPECT_EQ(BrowserMoves(browser), 3);
}

// Show Hint and Play Hint pressed the moment the user let a move go: both
// wait for the board the move leaves, the one to show its move, the other
// to play it on a board that takes it.
TEST_F(PlayCycleTest, HintsWaitForTheBoardAUsersMoveLeaves) {
  quarro::BrowserOptions options;
  options.anim = quarro::AnimSpeed::Slow;
  quarro::FakeBrowser& browser = AddBrowser(options);
  AlwaysHint = false;  // the monitor keeps its hands off the hint
  browser.SetGame(quarro::Game::Empty());
  StartAndLocate();
  // Auto-play prepares the page (its zoom reset blanks the page a moment).
  PressAutoPlay();
  ASSERT_TRUE(RunUntil([&] { return PagePrepState() == PrepState::Locked; }, 20000));
  cycle->ToggleAutoPlay();
  for (const bool play : {false, true}) {
    SCOPED_TRACE(play ? "Play Hint" : "Show Hint");
    browser.SetGame(ClearOnTheBottomRow());
    RunFor(1000);
    // Column 5's piece onto column 4, by the user's hand.
    const Point from = quarro::CellPoint(5, 9), to = quarro::CellPoint(4, 9);
    desktop.UserMoveCursor({40 + from.x - 2, 30 + from.y - 1});
    desktop.UserButton(virtual_keys::LeftButton, true);
    desktop.UserMoveCursor({40 + to.x - 2, 30 + to.y - 1});
    desktop.UserButton(virtual_keys::LeftButton, false);
    ASSERT_EQ(BrowserMoves(browser), play ? 2 : 1);
    ASSERT_TRUE(browser.CurrentSession().Animating());
    const int hintsBefore = view.hintWrites;
    if (play) {
      cycle->PlayHint();
      ASSERT_TRUE(RunUntil([&] { return cycle->MoveDone == 1 && PlayActive == 0; }, 15000));
      EXPECT_EQ(BrowserMoves(browser), 3) << "the hint's drag was not taken";
      for (const std::string& line : browser.Log()) EXPECT_FALSE(line.starts_with("busy ")) << line;
    } else {
      // The rules are done at once: the page shows this when it stands.
      const std::string standing = browser.ExpectedText();
      cycle->ShowHint();
      ASSERT_TRUE(RunUntil([&] { return view.hintWrites > hintsBefore; }, 15000));
      EXPECT_EQ(view.board, standing);
      Engine::LoadBoard(standing);
      const Engine::Move best = Engine::FindBestMove();
      EXPECT_EQ(view.hint, (MoveList{best.from, best.to}));
    }
  }
}

TEST_F(PlayCycleTest, HoldingTheButtonStillForThreeSecondsStopsAutoPlay) {
  quarro::FakeBrowser& browser = AddBrowser();
  browser.SetGame(quarro::Game::Empty());  // nothing to play: only the watch acts
  StartAndLocate();
  struct Case {
    const char* what;
    bool onButton;
    std::uint32_t holdMs;
    int stepPx;  // the cursor moves this far every second while held
    bool stops;
  };
  const Case cases[] = {
      {"held still on the desktop", false, 5000, 0, true},
      {"held still, released too soon", false, 2000, 0, false},
      {"held while moving", false, 8000, 20, false},
      {"held still within 15 pixels", false, 6000, 3, true},
      {"held still on the AutoPlay button", true, 8000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PressAutoPlay();
    ASSERT_EQ(PlayActive, 1);
    RunFor(3000);
    Point at = c.onButton ? ButtonCenter() : Point{1000, 900};
    desktop.UserMoveCursor(at);
    desktop.UserButton(virtual_keys::LeftButton, true);
    for (std::uint32_t t = 0; t < c.holdMs; t += 1000) {
      RunFor(1000);
      at.x += c.stepPx;
      desktop.UserMoveCursor(at);
    }
    EXPECT_EQ(PlayActive, c.stops ? 0 : 1);
    // Let go off the button: a release on it would be a click.
    desktop.UserMoveCursor({1000, 900});
    desktop.UserButton(virtual_keys::LeftButton, false);
    RunFor(3000);
    EXPECT_EQ(PlayActive, c.stops ? 0 : 1);
    if (PlayActive == 1) cycle->ToggleAutoPlay();
  }
}

// The user's hand comes down in the middle of one of the program's drags and
// stays: the drag is released unplayed, nothing more is played under the
// hand, and auto-play stops three seconds on, as for a hold between drags.
TEST_F(PlayCycleTest, AHoldBegunDuringADragStopsAutoPlayAndTheDragIsNotPlayed) {
  quarro::FakeBrowser& browser = AddBrowser();
  StartAndLocate();
  PressAutoPlay();
  ASSERT_TRUE(RunUntil([&] { return browser.GetGame().MovesPlayed() >= 1; }, 30000));
  const int played = browser.GetGame().MovesPlayed();
  // Done inside the program's next wait: the first comes right after the
  // next drag's press.
  bool midDrag = false;
  std::uint64_t pressedAt = 0;
  desktop.UserAt(desktop.Now() + 1, [&] {
    midDrag = desktop.IsKeyDown(virtual_keys::LeftButton);
    pressedAt = desktop.Now();
    desktop.UserButton(virtual_keys::LeftButton, true);
  });
  ASSERT_TRUE(RunUntil([&] { return pressedAt != 0; }, 30000));
  EXPECT_TRUE(midDrag);
  EXPECT_EQ(browser.GetGame().MovesPlayed(), played);
  const std::vector<std::string> lines = Activity().RecentLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" drag-interrupted "), std::string::npos) << lines.back();

  RunUntil(nullptr, pressedAt + 2500 - desktop.Now());
  EXPECT_EQ(PlayActive, 1);
  // As a hold between drags: three seconds still, seen at the next step.
  RunUntil([] { return PlayActive == 0; }, 2500);
  EXPECT_EQ(PlayActive, 0);
  EXPECT_LE(desktop.Now() - pressedAt, 5000u);
  EXPECT_EQ(browser.GetGame().MovesPlayed(), played);
  desktop.UserButton(virtual_keys::LeftButton, false);
}

// Where the desktop tells the user's pointer moves from ours (a screen
// cast's cursor, which carries no button state), a move during one of the
// program's drags lets it go there, under the hand, and auto-play stops at
// the next step as after a held button, with no reason of its own and no
// move of its own after the hand's; the program's own drags before it never
// counted. Where the desktop cannot tell them, the same move changes nothing.
TEST_F(PlayCycleTest, TheUsersPointerMoveStopsAutoPlayWhereTheDesktopTellsIt) {
  quarro::FakeBrowser& browser = AddBrowser();
  StartAndLocate();
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told ? "told" : "not told");
    desktop.SetUserPointerMovesTold(told);
    PressAutoPlay();
    ASSERT_EQ(PlayActive, 1);
    ASSERT_TRUE(RunUntil([&] { return browser.GetGame().MovesPlayed() >= 2; }, 60000));
    EXPECT_EQ(PlayActive, 1);
    const int played = browser.GetGame().MovesPlayed();
    bool midDrag = false;
    std::uint64_t movedAt = 0;
    desktop.UserAt(desktop.Now() + 1, [&] {
      midDrag = desktop.IsKeyDown(virtual_keys::LeftButton);
      movedAt = desktop.Now();
      const Point at = desktop.CursorPos();
      desktop.UserMoveCursor({at.x + 40, at.y + 30});
    });
    ASSERT_TRUE(RunUntil([&] { return movedAt != 0; }, 30000));
    EXPECT_TRUE(midDrag);
    if (told) {
      const std::vector<std::string> lines = Activity().RecentLines();
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(lines.back().find(" drag-interrupted "), std::string::npos) << lines.back();
      // Let go where the hand took the pointer: the game may take that drop.
      const int dropped = browser.GetGame().MovesPlayed();
      EXPECT_LE(dropped, played + 1);
      EXPECT_TRUE(RunUntil([] { return PlayActive == 0; }, 2000));
      EXPECT_EQ(cycle->StopReason(), "");
      RunFor(3000);
      EXPECT_EQ(browser.GetGame().MovesPlayed(), dropped);
      const std::vector<std::string> after = Activity().RecentLines();
      const auto last = std::find_if(after.rbegin(), after.rend(), [](const std::string& l) {
        return l.find(" autoplay o") != std::string::npos;
      });
      ASSERT_NE(last, after.rend());
      EXPECT_NE(last->find(" autoplay off"), std::string::npos) << *last;
    } else {
      RunFor(5000);
      EXPECT_EQ(PlayActive, 1);
      EXPECT_GT(browser.GetGame().MovesPlayed(), played);
      cycle->ToggleAutoPlay();
    }
  }
}

TEST_F(PlayCycleTest, MonitoringPausesWhileTheBugReportWindowIsOpen) {
  AddBrowser();
  StartAndLocate();
  RunFor(2000);
  // Only the exact class and title pause.
  FakeWindow& lookalike = desktop.AddWindow({"libBRDlg", "Request a Feature", {0, 0, 10, 10}});
  int before = view.boardWrites;
  RunFor(2000);
  EXPECT_GT(view.boardWrites, before);
  desktop.DestroyWindow(lookalike);

  // The bug-report command borrows pane 3 while its window is open.
  FakeWindow& report = desktop.AddWindow({"libBRDlg", "Send Bug Report", {0, 0, 300, 200}});
  report.SetVisible(false);
  RunFor(600);
  view.SetStatusPane(3, "Screen: 3:600,400");
  before = view.boardWrites;
  const std::string state = view.panes[0];
  RunFor(5000);
  EXPECT_EQ(view.boardWrites, before);
  EXPECT_EQ(view.panes[0], state);
  EXPECT_EQ(view.panes[3], "Screen: 3:600,400");
  EXPECT_TRUE(desktop.HasTimer(kMonitor));

  desktop.DestroyWindow(report);
  RunFor(1000);
  EXPECT_GT(view.boardWrites, before);
  EXPECT_EQ(view.panes[3], "HiScore: 0");
}

TEST_F(PlayCycleTest, ButtonsPressedDuringAHintPlaysWaitDoNothing) {
  quarro::FakeBrowser& browser = AddBrowser();
  StartAndLocate();
  RunFor(1000);
  // Dispatched inside the hint play's own wait, as a click would be.
  desktop.Post([&] {
    cycle->PlayHint();
    cycle->ShowHint();
    EXPECT_EQ(PlayActive, 1);
    EXPECT_EQ(HintPlayActive, 1);
  });
  const int hintsBefore = view.hintWrites;
  cycle->PlayHint();
  ASSERT_TRUE(RunUntil([&] { return cycle->MoveDone == 1; }, 5000));
  EXPECT_EQ(PlayActive, 0);
  EXPECT_EQ(HintPlayActive, 0);
  EXPECT_EQ(BrowserMoves(browser), 1);
  // The monitor's own hint was not asked for inside the play.
  EXPECT_LE(view.hintWrites, hintsBefore + 1);
}

TEST_F(PlayCycleTest, AStepWhoseSearchStillRunsHandsOverToItsPollTimer) {
  quarro::FakeBrowser& browser = AddBrowser();
  AlwaysHint = false;
  StartAndLocate();
  RunFor(1000);
  struct Case {
    const char* what;
    unsigned pollTimer;
    bool plays;
  };
  const Case cases[] = {{"Show Hint", kHintPoll, false},
                        {"Play Hint", kPlayHintPoll, true},
                        {"auto-play", kAutoPlayPoll, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int from = 0, to = 0;
    ASSERT_TRUE(quarro::ChooseGreedyMove(browser.GetGame(), &from, &to));
    const int moves = BrowserMoves(browser);
    const int hints = view.hintWrites;
    // A search that will not end until we say so.
    SearchRunning.store(1);
    if (c.pollTimer == kHintPoll) cycle->ShowHint();
    if (c.pollTimer == kPlayHintPoll) cycle->PlayHint();
    if (c.pollTimer == kAutoPlayPoll) {
      PressAutoPlay();
      desktop.RunUntil([&] { return desktop.HasTimer(kAutoPlayPoll); }, 2000);
    }
    ASSERT_TRUE(desktop.HasTimer(c.pollTimer));
    const int boards = view.boardWrites;
    desktop.RunFor(3000);  // polls every 20 ms, plays nothing
    // No second step starts meanwhile: with the play under way nothing else
    // reads the board.
    if (c.plays) {
      EXPECT_EQ(view.boardWrites, boards);
    }
    EXPECT_TRUE(desktop.HasTimer(c.pollTimer));
    EXPECT_EQ(BrowserMoves(browser), moves);
    EXPECT_EQ(cycle->MoveDone, c.pollTimer == kHintPoll ? 1 : 0);

    SearchResult.to.store(to);
    SearchResult.from.store(from);
    SearchRunning.store(0);
    desktop.RunFor(100);
    EXPECT_FALSE(desktop.HasTimer(c.pollTimer));
    if (c.plays) {
      ASSERT_EQ(BrowserMoves(browser), moves + 1);
      EXPECT_EQ(browser.Events().back(), (BrowserEvent{BrowserEvent::Kind::Move, from, to}));
    } else {
      EXPECT_EQ(view.hint, (MoveList{from, to}));
      EXPECT_EQ(view.hintWrites, hints + 1);
    }
    EXPECT_EQ(cycle->MoveDone, 1);
    if (c.pollTimer == kAutoPlayPoll) {
      EXPECT_TRUE(desktop.HasTimer(kAutoPlay));
      cycle->ToggleAutoPlay();
    }
    EXPECT_EQ(PlayActive, 0);
    RunFor(2000);
  }
}

// Every search start, with the occupancy of the board it was started on.
int SearchStarts = 0;
std::string SearchStartMask;
bool CountingStart(void (*body)()) {
  ++SearchStarts;
  SearchStartMask = CurrentMask;
  return StartDetachedThread(body);
}

std::string Occupancy(const std::string& text) {
  std::string mask(kCellCount, '.');
  for (int i = 0; i < kCellCount; ++i) {
    if (text[i] != '.') mask[i] = 'X';
  }
  return mask;
}

TEST_F(PlayCycleTest, TheNextSearchRunsInThePauseAfterAMoveAndTheStepPlaysIt) {
  quarro::FakeBrowser& browser = AddBrowser();
  AlwaysHint = false;
  StartAndLocate();
  StartSearchThread = CountingStart;
  SearchStarts = 0;
  PressAutoPlay();
  ASSERT_TRUE(RunUntil([&] { return BrowserMoves(browser) == 1; }, 10000));
  EXPECT_EQ(GameMoveNumber, 1);

  // Before the next step: a search on the board that stands now, and what
  // arrived after the move learned.
  const int started = SearchStarts;
  ASSERT_TRUE(RunUntil([&] { return SearchStarts > started || BrowserMoves(browser) > 1; }, 5000));
  EXPECT_EQ(BrowserMoves(browser), 1) << "the step came before the search";
  EXPECT_EQ(SearchStartMask, Occupancy(browser.ExpectedText()));
  EXPECT_EQ(LearnedArrivals.Observations(), 1);
  // The step plays that search's move: no second search for the same board.
  ASSERT_TRUE(RunUntil([&] { return BrowserMoves(browser) == 2; }, 5000));
  EXPECT_EQ(SearchStarts, started + 1);
  EXPECT_EQ(GameMoveNumber, 2);

  // A board that changes after its search started: the step searches again
  // and plays a move of the board it reads.
  const int before = SearchStarts;
  ASSERT_TRUE(RunUntil([&] { return SearchStarts > before; }, 5000));
  ASSERT_EQ(BrowserMoves(browser), 2);
  browser.SetGame(PlayedGame(5, 3));
  const std::string changed = Occupancy(browser.ExpectedText());
  ASSERT_TRUE(RunUntil([&] { return BrowserMoves(browser) == 3; }, 5000));
  // (A game put in place at once may first be read as an empty board.)
  EXPECT_GE(SearchStarts, before + 2);
  EXPECT_EQ(SearchStartMask, changed) << "the move played was searched on another board";
  for (const BrowserEvent& e : browser.Events()) EXPECT_NE(e.kind, BrowserEvent::Kind::IllegalMove);
  cycle->ToggleAutoPlay();
  StartSearchThread = StartDetachedThread;
}

TEST_F(PlayCycleTest, AutoPlayTakesTheGameBackToTheFrontAfterWaitingOnce) {
  quarro::FakeBrowser& browser = AddBrowser();
  browser.SetGame(quarro::Game::Empty());
  StartAndLocate();
  PressAutoPlay();
  ASSERT_EQ(PlayActive, 1);
  RunFor(1000);
  ASSERT_EQ(desktop.ForegroundWindow(), browser.Handle());

  FakeWindow& editor = desktop.AddWindow({"Notepad", "notes", {1000, 600, 1200, 800}});
  desktop.SetForegroundWindow(editor.Handle());
  RunFor(2500);  // the user gets about three seconds
  EXPECT_EQ(desktop.ForegroundWindow(), editor.Handle());
  RunFor(1500);
  EXPECT_EQ(desktop.ForegroundWindow(), browser.Handle());

  // Not while the user holds the primary button (briefly: three seconds
  // would stop auto-play altogether).
  desktop.SetForegroundWindow(editor.Handle());
  desktop.SetKeyState(virtual_keys::LeftButton, true);
  RunFor(2500);
  EXPECT_EQ(desktop.ForegroundWindow(), editor.Handle());
  desktop.SetKeyState(virtual_keys::LeftButton, false);
  RunFor(2500);
  EXPECT_EQ(desktop.ForegroundWindow(), editor.Handle());
  RunFor(1500);
  EXPECT_EQ(desktop.ForegroundWindow(), browser.Handle());

  // Back at the game on their own within the moment: the next time in
  // another window gets its whole moment again.
  desktop.SetForegroundWindow(editor.Handle());
  RunFor(1000);
  desktop.SetForegroundWindow(browser.Handle());
  RunFor(4000);
  desktop.SetForegroundWindow(editor.Handle());
  RunFor(2500);
  EXPECT_EQ(desktop.ForegroundWindow(), editor.Handle());
  RunFor(1500);
  EXPECT_EQ(desktop.ForegroundWindow(), browser.Handle());
  EXPECT_EQ(PlayActive, 1);
}

}  // namespace

// --- Ways unattended auto-play used to stop, count wrong or act on the wrong
// window: one row each, with the trigger a person at the computer gives. ---

namespace fault_rows {

using quarro::BrowserFamily;

constexpr int kOemPlus = 0xBB;

class UnattendedTest;
struct FaultRow {
  const char* name;
  BrowserFamily family;
  void (*run)(UnattendedTest& t, BrowserFamily family);
};

class UnattendedTest : public PlayCycleTest, public ::testing::WithParamInterface<FaultRow> {
 public:
  using PlayCycleTest::BrowserMoves;
  using PlayCycleTest::cycle;
  using PlayCycleTest::desktop;
  using PlayCycleTest::mainWindow;
  using PlayCycleTest::PressAutoPlay;
  using PlayCycleTest::RunFor;
  using PlayCycleTest::RunUntil;
  using PlayCycleTest::screen;
  using PlayCycleTest::StartAndLocate;
  using PlayCycleTest::view;

  quarro::FakeBrowser& ShortGames(BrowserFamily family,
                                  Size page = {quarro::kPageWidth, quarro::kPageHeight},
                                  double displayScale = 1.0) {
    quarro::BrowserOptions o;
    o.family = family;
    o.shortGames = true;
    o.page = page;
    o.seed = 3;
    o.displayScale = displayScale;
    return AddBrowser(o);
  }
  int Count(const quarro::FakeBrowser& b, BrowserEvent::Kind kind) const {
    int n = 0;
    for (const BrowserEvent& e : b.Events()) n += e.kind == kind;
    return n;
  }
  // Play goes on through the portal page that follows a game's end panel.
  bool PassesAnInterstitial(const quarro::FakeBrowser& b, std::uint64_t withinMs = 240000) {
    return RunUntil([&] { return Count(b, BrowserEvent::Kind::Continue) > 0; }, withinMs);
  }
  // The AutoPlay button's look, the flags and the keep-in-front timer agree.
  void ExpectAgreement() {
    const bool on = PlayActive == 1 && HintPlayActive == 0;
    ASSERT_FALSE(view.looks.empty());
    EXPECT_EQ(view.looks.back(), on);
    EXPECT_EQ(desktop.HasTimer(kKeepInFront), on);
    EXPECT_EQ(desktop.HasTimer(kAutoPlay) || cycle->MoveDone == 0, on);
  }
};

void PortalPageAfterTheEndPanel(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  t.RunFor(1000);
  t.PressAutoPlay();
  ASSERT_EQ(PlayActive, 1);
  EXPECT_TRUE(t.PassesAnInterstitial(b));
  EXPECT_EQ(GamesPlayed, 1);
}

void AutoPlayPressedBeforeThePageWasSized(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family, {900, 640});
  t.cycle->Start();
  ASSERT_TRUE(t.RunUntil([&] { return t.screen.IsReady(); }, 10000));
  t.PressAutoPlay();  // in the very cycle that found the game
  ASSERT_EQ(PlayActive, 1);
  EXPECT_TRUE(t.PassesAnInterstitial(b));
}

void ResizedWiderWhilePlaying(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  t.RunFor(1000);
  t.PressAutoPlay();
  t.RunFor(5000);
  const Rect r = b.ScreenRect();
  b.Resize(r.Width() + 300, r.Height() + 40);  // maximized, say
  EXPECT_TRUE(t.PassesAnInterstitial(b));
}

void MadeSmallerThanThePage(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  t.RunFor(1000);
  t.PressAutoPlay();
  t.RunFor(5000);
  const int moves = t.BrowserMoves(b);
  b.Resize(620, 460);  // the board's anchor out of sight
  EXPECT_TRUE(t.RunUntil([&] { return t.BrowserMoves(b) > moves + 2; }, 60000));
  EXPECT_EQ(PlayActive, 1);
}

void ZoomedWhilePlaying(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  t.RunFor(4000);  // the first zoom reset is behind us
  t.PressAutoPlay();
  t.RunFor(3000);
  t.desktop.UserKey(virtual_keys::Control, true);
  t.desktop.UserKey(kOemPlus, true);
  t.desktop.UserKey(kOemPlus, false);
  t.desktop.UserKey(virtual_keys::Control, false);
  ASSERT_NE(b.ZoomPercent(), 100);
  const int moves = t.BrowserMoves(b);
  EXPECT_TRUE(t.RunUntil([&] { return t.BrowserMoves(b) > moves + 2; }, 60000));
  EXPECT_EQ(b.ZoomPercent(), 100);
  EXPECT_EQ(t.Count(b, BrowserEvent::Kind::IllegalMove), 0);
}

// Another window over the game long enough for its zoom to be reset once it
// is back: the user presses AutoPlay while the page is being measured after
// Ctrl+0. The click brings our window in front, where no zoom key may go,
// and the page is not read until its zoom is set; the press is taken all the
// same, the game brought back in front, and play begins.
void PressedWhileTheZoomIsBeingSet(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  t.RunFor(1000);
  FakeWindow& cover = t.desktop.AddWindow({"Notepad", "notes.txt - Notepad", {0, 0, 1200, 900}});
  t.desktop.SetForegroundWindow(cover.Handle());
  t.RunFor(6000);
  t.desktop.DestroyWindow(cover);
  t.desktop.SetForegroundWindow(b.Handle());
  const int resets = t.Count(b, BrowserEvent::Kind::ZoomReset);
  ASSERT_TRUE(t.RunUntil([] { return ZoomBeingSet(); }, 10000));
  ASSERT_EQ(t.Count(b, BrowserEvent::Kind::ZoomReset), resets + 1);
  t.PressAutoPlay();
  EXPECT_EQ(PlayActive, 1);
  t.ExpectAgreement();
  EXPECT_TRUE(t.RunUntil([&] { return t.BrowserMoves(b) > 0; }, 30000)) << t.view.panes[0];
  EXPECT_EQ(t.view.panes[0], "Playing...");
}

// The user clicks our window while the page's zoom is being set, and stays
// there: "Setting page zoom..." ends within the stepping's give-up, and with
// the game in front again the page ends at one device pixel per page pixel.
void ClickOnOurWindow(UnattendedTest& t) {
  Rect r;
  t.desktop.WindowRect(t.mainWindow.Handle(), &r);
  t.desktop.UserMoveCursor({r.left + 20, r.top + 40});
  t.desktop.UserButton(virtual_keys::LeftButton, true);
  t.desktop.UserButton(virtual_keys::LeftButton, false);
}

void ZoomLeftToItsGiveUp(UnattendedTest& t, quarro::FakeBrowser& b, int zoomAfter) {
  ClickOnOurWindow(t);
  ASSERT_NE(t.desktop.ForegroundWindow(), b.Handle());
  EXPECT_TRUE(t.RunUntil([&] { return t.view.panes[0] != kSettingZoom; }, 11000));
  t.RunFor(20000);
  EXPECT_NE(t.view.panes[0], kSettingZoom);
  t.desktop.SetForegroundWindow(b.Handle());
  EXPECT_TRUE(t.RunUntil([] { return !ZoomBeingSet() && PageScale.IsIdentity(); }, 30000));
  EXPECT_EQ(b.ZoomPercent(), zoomAfter);
}

// At 1:1 after the reset: the stepping is over without a key.
void OurWindowInFrontWhileTheZoomIsSet(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  FakeWindow& cover = t.desktop.AddWindow({"Notepad", "notes.txt - Notepad", {0, 0, 1200, 900}});
  t.desktop.SetForegroundWindow(cover.Handle());
  t.RunFor(6000);
  t.desktop.DestroyWindow(cover);
  t.desktop.SetForegroundWindow(b.Handle());
  ASSERT_TRUE(t.RunUntil([] { return ZoomBeingSet(); }, 10000));
  ZoomLeftToItsGiveUp(t, b, 100);
}

// At 150 %: a step waits for the game in front.
void OurWindowInFrontWhileTheZoomIsSetAtAScale(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family, {quarro::kPageWidth, quarro::kPageHeight}, 1.5);
  t.cycle->Start();
  ASSERT_TRUE(t.RunUntil([] { return ZoomBeingSet(); }, 10000));
  ZoomLeftToItsGiveUp(t, b, 67);
}

// A laptop at 150 %: the zoom is stepped to one device pixel per page pixel
// and the window sized for it. An interstitial without the home icon shows
// nothing the page's scale could be measured by.
quarro::FakeBrowser& InterstitialAtAScale(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family, {848, 600}, 1.5);
  t.StartAndLocate();
  EXPECT_TRUE(t.RunUntil([&] { return !ZoomBeingSet() && PageScale.IsIdentity(); }, 30000));
  t.RunFor(3000);
  b.Show(Screen::Continue, 0, false);
  return b;
}

void InterstitialLeftInSightAtAScale(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = InterstitialAtAScale(t, family);
  const int zoom = b.ZoomPercent();
  ASSERT_NE(zoom, 100);
  const int resets = t.Count(b, BrowserEvent::Kind::ZoomReset);
  t.RunFor(20000);  // the user reads the page, auto-play off
  // Its buttons are where they were: it was not zoomed, nor is it reset.
  EXPECT_EQ(t.Count(b, BrowserEvent::Kind::ZoomReset), resets);
  EXPECT_EQ(b.ZoomPercent(), zoom);
  t.PressAutoPlay();
  EXPECT_TRUE(t.PassesAnInterstitial(b, 30000));
}

void ZoomedOnAnInterstitialAtAScale(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = InterstitialAtAScale(t, family);
  const int zoom = b.ZoomPercent();
  t.PressAutoPlay();
  b.UserZoomKeys(1);  // the page now cut by the window's edge
  EXPECT_TRUE(t.PassesAnInterstitial(b, 90000));
  EXPECT_EQ(b.ZoomPercent(), zoom);
}

// Closed while the step waits for its search; an editor is left in front.
void ClosedWhileTheSearchRuns(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  FakeWindow& editor = t.desktop.AddWindow({"Notepad", "notes.txt - Notepad", {0, 0, 1200, 900}});
  t.desktop.SendToBack(editor);
  t.StartAndLocate();
  t.RunFor(1000);
  SearchRunning.store(1);
  t.PressAutoPlay();
  ASSERT_TRUE(t.desktop.RunUntil([&] { return t.desktop.HasTimer(kAutoPlayPoll); }, 5000));
  t.desktop.DestroyWindow(b);
  SearchRunning.store(0);
  t.RunFor(8000);
  EXPECT_EQ(PlayActive, 0);
  EXPECT_EQ(t.view.panes[0], "Game Not Found");
  EXPECT_NE(t.desktop.ForegroundWindow(), editor.Handle());
  EXPECT_TRUE(editor.MouseEvents().empty());
}

void MinimizedWhilePlaying(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  FakeWindow& editor = t.desktop.AddWindow({"Notepad", "notes.txt - Notepad", {0, 0, 1200, 900}});
  t.desktop.SendToBack(editor);
  t.StartAndLocate();
  t.RunFor(1000);
  t.PressAutoPlay();
  t.RunFor(3000);
  b.SetMinimized(true);
  t.RunFor(8000);
  EXPECT_EQ(PlayActive, 0);
  EXPECT_EQ(t.view.panes[0], "Game Not Found");
  EXPECT_NE(t.desktop.ForegroundWindow(), editor.Handle());
  t.RunFor(10000);  // the reason stays up while the game is away
  EXPECT_EQ(t.view.panes[0], "Game Not Found");
}

void PanelLosesItsAnchorForAMoment(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  b.SetGame(PlayedGame(5, 50));
  b.Show(Screen::PanelA);
  t.StartAndLocate();
  t.RunFor(3000);
  ASSERT_EQ(GamesPlayed, 1);
  const Rect r = b.ScreenRect();
  b.Resize(r.Width() + 1, r.Height());  // the lock goes, the panel stays
  t.RunFor(10000);
  EXPECT_EQ(GamesPlayed, 1);
  EXPECT_EQ(TokensTotal, b.GetGame().Tokens());
}

void AutoPlayPressedDuringAPlayHint(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  t.RunFor(1000);
  // Pressed once inside the hint play's wait: the play becomes auto-play.
  t.desktop.Post([&] { t.PressAutoPlay(); });
  t.cycle->PlayHint();
  t.RunFor(100);
  EXPECT_EQ(PlayActive, 1);
  t.ExpectAgreement();
  const int moves = t.BrowserMoves(b);
  t.RunFor(10000);
  EXPECT_GT(t.BrowserMoves(b), moves);
  t.cycle->ToggleAutoPlay();
  t.RunFor(3000);
  // Pressed twice inside it: on, then off again.
  t.desktop.Post([&] {
    t.PressAutoPlay();
    t.PressAutoPlay();
  });
  t.cycle->PlayHint();
  t.RunFor(3000);
  EXPECT_EQ(PlayActive, 0);
  t.ExpectAgreement();
}

void SearchThreadCannotStart(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  t.RunFor(1000);
  StartSearchThread = [](void (*)()) { return false; };
  t.PressAutoPlay();
  t.RunFor(5000);
  StartSearchThread = StartDetachedThread;
  const int moves = t.BrowserMoves(b);
  EXPECT_TRUE(t.RunUntil([&] { return t.BrowserMoves(b) > moves; }, 10000));
}

void LobbyLeftOpen(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  t.RunFor(1000);
  t.PressAutoPlay();
  t.RunFor(3000);
  b.Show(Screen::Lobby);
  t.RunFor(PlayCycle::kWatchdogMs - 10000);
  EXPECT_EQ(PlayActive, 1);
  t.RunFor(20000);
  EXPECT_EQ(PlayActive, 0);
  t.RunFor(30000);  // monitoring goes on; the reason stays in sight
  EXPECT_EQ(t.view.panes[0], "Stopped: no progress");
  t.ExpectAgreement();
}

void LimitThenOptionsDialogOk(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  b.SetGame(quarro::Game::Empty());
  t.StartAndLocate();
  PlayTime = 0;
  t.PressAutoPlay();
  t.RunFor(3000);
  t.cycle->OnTimer(kPlayTimeLimit);  // the hour is up
  ASSERT_FALSE(AlwaysPlayAgain);
  AlwaysPlayAgain = true;  // what the options dialog's OK loads from the file
  b.SetGame(PlayedGame(5, 50));
  b.Show(Screen::PanelA);
  ASSERT_TRUE(t.RunUntil([] { return PlayActive == 0; }, 120000));
  EXPECT_EQ(t.Count(b, BrowserEvent::Kind::PlayAgain), 0);
  EXPECT_EQ(t.view.panes[0], "Stopped: time limit");
}

void LimitRunsOutOnAPortalPage(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family);
  t.StartAndLocate();
  t.RunFor(1000);
  PlayTime = 0;
  t.PressAutoPlay();
  // The end panel is clicked away; the limit runs out on the page after it.
  ASSERT_TRUE(t.RunUntil([&] { return t.Count(b, BrowserEvent::Kind::PlayAgain) > 0; }, 240000));
  t.cycle->OnTimer(kPlayTimeLimit);
  t.RunFor(10000);
  EXPECT_EQ(PlayActive, 0);
  EXPECT_EQ(t.Count(b, BrowserEvent::Kind::Continue), 0);
  EXPECT_EQ(GamesPlayed, 1);
}

// The user switches the game's window to another site while it is watched,
// and while auto-play runs, at a display scale whose zoom was stepped: that
// site gets no key, no resize and no click, and back on the game play goes on.
void SwitchedToAnotherSiteAndBack(UnattendedTest& t, BrowserFamily family) {
  quarro::FakeBrowser& b = t.ShortGames(family, {848, 600}, 1.5);
  t.StartAndLocate();
  ASSERT_TRUE(t.RunUntil(
      [&] { return !ZoomBeingSet() && !ZoomResetPending && PageScale.IsIdentity(); }, 30000));
  t.RunFor(3000);
  const int zoom = b.ZoomPercent();
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "auto-play" : "watching");
    if (playing) t.PressAutoPlay();
    t.RunFor(3000);
    b.ShowOtherSite(true);
    t.RunFor(40000);
    EXPECT_EQ(b.OtherSiteKeys(), 0);
    EXPECT_EQ(b.OtherSiteResizes(), 0);
    EXPECT_EQ(b.OtherSiteClicks(), 0);
    b.ShowOtherSite(false);
    const int moves = t.BrowserMoves(b);
    if (playing) {
      EXPECT_TRUE(t.RunUntil([&] { return t.BrowserMoves(b) > moves; }, 30000));
      EXPECT_EQ(PlayActive, 1);
    } else {
      EXPECT_TRUE(t.RunUntil([&] { return t.screen.IsReady(); }, 10000));
    }
    EXPECT_EQ(b.ZoomPercent(), zoom);
  }
}

const FaultRow kFaultRows[] = {
    {"PortalPageChrome", BrowserFamily::Chrome, PortalPageAfterTheEndPanel},
    {"PortalPageFirefox", BrowserFamily::Firefox, PortalPageAfterTheEndPanel},
    {"PortalPageInternetExplorer", BrowserFamily::InternetExplorer, PortalPageAfterTheEndPanel},
    {"PressedBeforeSizing", BrowserFamily::Chrome, AutoPlayPressedBeforeThePageWasSized},
    {"PressedBeforeSizingFirefox", BrowserFamily::Firefox, AutoPlayPressedBeforeThePageWasSized},
    {"ResizedWiderChrome", BrowserFamily::Chrome, ResizedWiderWhilePlaying},
    {"ResizedWiderInternetExplorer", BrowserFamily::InternetExplorer, ResizedWiderWhilePlaying},
    {"MadeSmallerThanThePage", BrowserFamily::Chrome, MadeSmallerThanThePage},
    {"ZoomedChrome", BrowserFamily::Chrome, ZoomedWhilePlaying},
    {"ZoomedFirefox", BrowserFamily::Firefox, ZoomedWhilePlaying},
    {"PressedWhileTheZoomIsBeingSet", BrowserFamily::Chrome, PressedWhileTheZoomIsBeingSet},
    {"PressedWhileTheZoomIsBeingSetFirefox", BrowserFamily::Firefox, PressedWhileTheZoomIsBeingSet},
    {"OurWindowInFrontWhileTheZoomIsSet", BrowserFamily::Chrome, OurWindowInFrontWhileTheZoomIsSet},
    {"OurWindowInFrontWhileTheZoomIsSetAtAScale", BrowserFamily::Firefox,
     OurWindowInFrontWhileTheZoomIsSetAtAScale},
    {"InterstitialLeftInSightAtAScale", BrowserFamily::Firefox, InterstitialLeftInSightAtAScale},
    {"ZoomedOnAnInterstitialAtAScaleChrome", BrowserFamily::Chrome, ZoomedOnAnInterstitialAtAScale},
    {"ZoomedOnAnInterstitialAtAScaleFirefox", BrowserFamily::Firefox,
     ZoomedOnAnInterstitialAtAScale},
    {"ClosedWhileTheSearchRuns", BrowserFamily::Chrome, ClosedWhileTheSearchRuns},
    {"MinimizedWhilePlaying", BrowserFamily::Chrome, MinimizedWhilePlaying},
    {"PanelLosesItsAnchorForAMoment", BrowserFamily::Chrome, PanelLosesItsAnchorForAMoment},
    {"AutoPlayPressedDuringAPlayHint", BrowserFamily::Chrome, AutoPlayPressedDuringAPlayHint},
    {"SearchThreadCannotStart", BrowserFamily::Chrome, SearchThreadCannotStart},
    {"LobbyLeftOpen", BrowserFamily::Chrome, LobbyLeftOpen},
    {"LimitThenOptionsDialogOk", BrowserFamily::Chrome, LimitThenOptionsDialogOk},
    {"LimitRunsOutOnAPortalPage", BrowserFamily::Chrome, LimitRunsOutOnAPortalPage},
    {"SwitchedToAnotherSiteAndBackChrome", BrowserFamily::Chrome, SwitchedToAnotherSiteAndBack},
    {"SwitchedToAnotherSiteAndBackFirefox", BrowserFamily::Firefox, SwitchedToAnotherSiteAndBack},
};

TEST_P(UnattendedTest, PlaysOnOrStopsSayingWhy) { GetParam().run(*this, GetParam().family); }

INSTANTIATE_TEST_SUITE_P(Faults, UnattendedTest, ::testing::ValuesIn(kFaultRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace fault_rows
