#include "engine/lookahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/bench_boards.h"
#include "engine/engine.h"
#include "engine/test_boards.h"
#include "settings/settings.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class LookAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults();
    ASSERT_TRUE(ResetSearchState());
    LookAheadTuning = LookAheadWeights{};
  }
  void TearDown() override {
    SearchAbort.store(1);
    WaitForSearch(std::chrono::seconds(30));
    ResetSettingsToDefaults();
    LookAheadTuning = LookAheadWeights{};
  }

  static Engine::Move Ahead(const BoardText& text) {
    Engine::LoadBoard(text);
    return LookAheadBestMove();
  }
  static Engine::Move OnePly(const BoardText& text) {
    Engine::LoadBoard(text);
    return Engine::FindBestMove();
  }

  // Plays a move on a board of plain pieces with nothing arriving after it;
  // returns the points it clears.
  static int Play(BoardText& text, Engine::Move m) {
    Engine::LoadBoard(text);
    Engine::CopyLayer(0);
    const int x = m.from % kBoardSize, y = m.from / kBoardSize, k = m.to % kBoardSize;
    Engine::MoveStack(1, x, y, k, Engine::LandingRow(k, 1));
    const int points = Engine::Evaluate(1, SearchPass::kStrict);
    for (int pos = 0; pos < kCellCount; ++pos) {
      text[pos] = WorkBoard[pos % kBoardSize][pos / kBoardSize][1].kind;
    }
    return points;
  }

  // Starts a background search on text with the look-ahead on.
  static void StartSearch(const BoardText& text) {
    LookAhead = true;
    Engine engine;
    // No move yet: a search was started (a small board's may be over already).
    ASSERT_TRUE(engine.Think(text).empty());
  }
};

// Nothing clears in one move, and the one-ply search's pick (the 0 and the 1
// on it from column 9 onto column 7) leaves nothing to clear with the next one
// either. Putting the lone 0 of column 2 on column 7 instead lines up a five
// for the next move.
const BoardText kSetUp = Rows({
    "....1.....",
    "....220..1",
    ".10.2010.0",
});

TEST_F(LookAheadTest, ASettingUpMoveBeatsTheBestSingleMove) {
  const Engine::Move single = OnePly(kSetUp);
  EXPECT_EQ(single.from, Cell(9, 9));
  const Engine::Move first = Ahead(kSetUp);
  EXPECT_EQ(first.from, Cell(2, 9));
  EXPECT_EQ(first.to, Cell(7, 8));

  // Two moves each, with nothing arriving in between.
  BoardText ahead = kSetUp, greedy = kSetUp;
  EXPECT_EQ(Play(ahead, first), 0);
  EXPECT_GE(Play(ahead, Ahead(ahead)), 5);
  int greedyPoints = Play(greedy, single);
  greedyPoints += Play(greedy, OnePly(greedy));
  EXPECT_EQ(greedyPoints, 0);
}

TEST_F(LookAheadTest, AFullColumnUnderTheWarningLampIsRelieved) {
  // Column 0 reaches row 0; nothing can clear anywhere.
  const BoardText text = WithStatus(Rows({
                                        "0",
                                        "1",
                                        "2",
                                        "3",
                                        "4",
                                        "0",
                                        "1",
                                        "2.4",
                                        "3.54",
                                        "4153052.1",
                                    }),
                                    {111});
  const Engine::Move m = Ahead(text);
  ASSERT_GE(m.from, 0);
  EXPECT_EQ(m.from % kBoardSize, 0) << "only a stack taken off column 0 empties row 0";
  BoardText after = text;
  Play(after, m);
  for (int x = 0; x < kBoardSize; ++x) EXPECT_EQ(after[x], '.') << "column " << x;
}

TEST_F(LookAheadTest, SameBoardSameMoveAndTheOnePlyAnswerForFallingPieces) {
  const std::vector<BoardText> boards = BenchBoards(6, 7);
  for (const BoardText& b : boards) {
    const Engine::Move a = Ahead(b);
    const Engine::Move again = Ahead(b);
    EXPECT_EQ(a.from, again.from);
    EXPECT_EQ(a.to, again.to);
    ASSERT_GE(a.from, 0);
    // The target is the landing cell of the chosen column on this board.
    EXPECT_EQ(a.to / kBoardSize, Engine::LandingRow(a.to % kBoardSize, 0));
  }
  // A piece above a gap: the board is mid-fall, and the one-ply search answers.
  const BoardText falling = Rows({"1", ".", "2", "3"});
  const Engine::Move a = Ahead(falling);
  const Engine::Move b = OnePly(falling);
  EXPECT_EQ(a.from, b.from);
  EXPECT_EQ(a.to, b.to);
  // No legal move at all.
  const Engine::Move none = Ahead(BoardText(kBoardTextLength, '.'));
  EXPECT_EQ(none.from, -11);
  EXPECT_EQ(none.to, -11);
}

TEST_F(LookAheadTest, ThinkRunsTheLookAheadWhenTheSettingIsOn) {
  const Engine::Move expected = Ahead(kSetUp);
  StartSearch(kSetUp);
  LookAhead = false;  // the running search keeps what it started with
  ASSERT_TRUE(WaitForSearch(std::chrono::seconds(30)));
  Engine engine;
  EXPECT_EQ(engine.Think(kSetUp), (MoveList{expected.from, expected.to}));
}

// A dense board and every first move given a second ply: far more work than
// any budget allows, so the search is still busy when it is stopped.
BoardText Heavy() {
  BoardRng rng(11);
  BoardText text = RandomSettledBoard(rng, 3);
  text[111] = '.';
  return text;
}

TEST_F(LookAheadTest, AnAbortMidSearchStopsItWithinMilliseconds) {
  LookAheadTuning.width = 1000;
  ThinkSpeed = 60;
  StartSearch(Heavy());
  std::this_thread::sleep_for(milliseconds(30));
  ASSERT_EQ(SearchRunning.load(), 1) << "the search ended before it could be stopped";
  const auto asked = steady_clock::now();
  SearchAbort.store(1);
  ASSERT_TRUE(WaitForSearch(std::chrono::seconds(5)));
  const auto latency = steady_clock::now() - asked;
  EXPECT_LT(latency, milliseconds(50));
  EXPECT_EQ(SearchResult.from.load(), -11);
  EXPECT_EQ(SearchResult.to.load(), -11);
}

TEST_F(LookAheadTest, TheBudgetIsHonouredAtThinkSpeedOne) {
  LookAheadTuning.width = 1000;
  ThinkSpeed = 1;
  const BoardText text = Heavy();
  const auto start = steady_clock::now();
  StartSearch(text);
  ASSERT_TRUE(WaitForSearch(std::chrono::seconds(5)));
  const auto took = steady_clock::now() - start;
  // The budget counts from the search's start; starting the thread is a
  // little more on a loaded machine.
  EXPECT_LE(took, milliseconds(1000 + 30));
  // Out of time still gives a move: the best of those looked at.
  const int from = SearchResult.from.load(), to = SearchResult.to.load();
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  EXPECT_NE(text[from], '.');

  // The same straight on this thread, where the statistics show the cut.
  Engine::LoadBoard(text);
  LookAheadStats stats;
  const auto again = steady_clock::now();
  LookAheadBestMove(&stats);
  EXPECT_LE(steady_clock::now() - again, milliseconds(1000));
  EXPECT_GT(stats.firstMoves, 0);
  if (stats.outOfTime) {
    EXPECT_LT(stats.expanded, stats.firstMoves);
  }
}

}  // namespace
