#include "engine/sampled.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/arrivals.h"
#include "engine/bench_boards.h"
#include "engine/engine.h"
#include "engine/test_boards.h"
#include "settings/settings.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class SampledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults();
    ASSERT_TRUE(ResetSearchState());
    SampledTuning = SampledWeights{};
    LearnedArrivals.Reset();
    GameMoveNumber = 0;
  }
  void TearDown() override {
    SearchAbort.store(1);
    WaitForSearch(std::chrono::seconds(30));
    ResetSettingsToDefaults();
    SampledTuning = SampledWeights{};
    LearnedArrivals.Reset();
    GameMoveNumber = 0;
  }

  static Engine::Move Sampled(const BoardText& text, SampledStats* stats = nullptr) {
    Engine::LoadBoard(text);
    return SampledBestMove(stats);
  }

  // Every first move sampled, many times over, with no cap: far more than
  // any budget allows on any build.
  static void Heavier() {
    SampledTuning.maxPositions = 1 << 30;
    SampledTuning.width = 1000;
    SampledTuning.samples = 64;
    SampledTuning.replyWidth = 16;
  }

  static void StartSearch(const BoardText& text) {
    LookAhead = 2;
    Engine engine;
    ASSERT_TRUE(engine.Think(text).empty());
  }
};

// A dense board with far more work than any budget allows.
BoardText Heavy() {
  BoardRng rng(11);
  BoardText text = RandomSettledBoard(rng, 3);
  text[111] = '.';
  return text;
}

TEST_F(SampledTest, SameBoardSameMoveAndTheOnePlyAnswerForFallingPieces) {
  SampledTuning.width = 4;
  SampledTuning.samples = 4;
  for (const BoardText& b : BenchBoards(4, 7)) {
    const Engine::Move a = Sampled(b);
    const Engine::Move again = Sampled(b);
    EXPECT_EQ(a.from, again.from);
    EXPECT_EQ(a.to, again.to);
    ASSERT_GE(a.from, 0);
    EXPECT_NE(b[a.from], '.');
    EXPECT_EQ(a.to / kBoardSize, Engine::LandingRow(a.to % kBoardSize, 0));
  }
  const BoardText falling = Rows({"1", ".", "2", "3"});
  Engine::LoadBoard(falling);
  const Engine::Move onePly = Engine::FindBestMove();
  const Engine::Move a = Sampled(falling);
  EXPECT_EQ(a.from, onePly.from);
  EXPECT_EQ(a.to, onePly.to);
  const Engine::Move none = Sampled(BoardText(kBoardTextLength, '.'));
  EXPECT_EQ(none.from, -11);
  EXPECT_EQ(none.to, -11);
}

TEST_F(SampledTest, ThinkRunsItWithTheArrivalsAndMoveNumberItStartedWith) {
  // Learned: three pieces after every move, all on column 0.
  const BoardText before = Rows({"1"}), moved = Rows({".1"});
  for (int i = 0; i < 30; ++i) {
    BoardText after = moved;
    after[Cell(0, 9)] = '2';
    after[Cell(0, 8)] = '3';
    after[Cell(0, 7)] = '4';
    ASSERT_TRUE(LearnedArrivals.Observe(before, Cell(0, 9), Cell(1, 9), after, 3));
  }
  GameMoveNumber = 3;
  SampledTuning.width = 6;
  SampledTuning.samples = 4;
  const BoardText text = BenchBoards(1, 3)[0];
  const Engine::Move expected = Sampled(text);
  StartSearch(text);
  // The running search keeps what it started with.
  LookAhead = 0;
  LearnedArrivals.Reset();
  GameMoveNumber = 90;
  ASSERT_TRUE(WaitForSearch(std::chrono::seconds(30)));
  Engine engine;
  EXPECT_EQ(engine.Think(text), (MoveList{expected.from, expected.to}));
}

TEST_F(SampledTest, AnAbortMidSearchStopsItWithinMilliseconds) {
  Heavier();
  ThinkSpeed = 60;
  StartSearch(Heavy());
  std::this_thread::sleep_for(milliseconds(30));
  ASSERT_EQ(SearchRunning.load(), 1) << "the search ended before it could be stopped";
  const auto asked = steady_clock::now();
  SearchAbort.store(1);
  ASSERT_TRUE(WaitForSearch(std::chrono::seconds(5)));
  EXPECT_LT(steady_clock::now() - asked, milliseconds(50));
  EXPECT_EQ(SearchResult.from.load(), -11);
  EXPECT_EQ(SearchResult.to.load(), -11);
}

TEST_F(SampledTest, TheBudgetIsHonouredAtThinkSpeedOne) {
  Heavier();
  ThinkSpeed = 1;
  const BoardText text = Heavy();
  const auto start = steady_clock::now();
  StartSearch(text);
  ASSERT_TRUE(WaitForSearch(std::chrono::seconds(5)));
  EXPECT_LE(steady_clock::now() - start, milliseconds(1000 + 30));
  const int from = SearchResult.from.load(), to = SearchResult.to.load();
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  EXPECT_NE(text[from], '.');

  Engine::LoadBoard(text);
  SampledStats stats;
  const auto again = steady_clock::now();
  SampledBestMove(&stats);
  EXPECT_LE(steady_clock::now() - again, milliseconds(1000));
  EXPECT_TRUE(stats.outOfTime) << "the board was meant to need more than the budget";
  EXPECT_LT(stats.expanded, stats.firstMoves);
}

TEST_F(SampledTest, ThePositionCapEndsTheSearchEarly) {
  SampledTuning.maxPositions = 20000;
  Engine::LoadBoard(Heavy());
  SampledStats stats;
  const Engine::Move m = SampledBestMove(&stats);
  EXPECT_GE(m.from, 0);
  EXPECT_TRUE(stats.outOfTime);
  // One source cell's worth past the cap at most.
  EXPECT_LT(stats.positions, 20000 + 100);
}

}  // namespace
