#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/engine.h"
#include "engine/test_boards.h"
#include "settings/settings.h"

namespace {

using std::chrono::seconds;

// A busy mid-game board and a few variants of it.
const BoardText kBoard = Rows({"3", "21..4", "1244.3", "31322n1.5", "2213543216"});

BoardText Change(const BoardText& text, int pos, char c) {
  return text.substr(0, pos) + c + text.substr(pos + 1);
}

class ThinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitForSearch(seconds(10)));
    ResetSettingsToDefaults();
    ASSERT_TRUE(ResetSearchState());
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForSearch(seconds(10)));
    ResetSettingsToDefaults();
    ResetSearchState();
  }

  // The move FindBestMove picks for text, found on this thread.
  static MoveList Expected(const BoardText& text) {
    Engine::LoadBoard(text);
    const Engine::Move m = Engine::FindBestMove();
    if (m.from < 0 || m.to < 0) return {};
    return {m.from, m.to};
  }

  // Starts a search on text and lets it finish, as the play cycle does.
  MoveList ThinkToTheEnd(const BoardText& text) {
    const MoveList first = engine_.Think(text);
    EXPECT_TRUE(WaitForSearch(seconds(10)));
    return first.empty() ? engine_.Think(text) : first;
  }

  Engine engine_;
};

TEST_F(ThinkTest, SearchRunsOnItsThreadAndPublishesTheResult) {
  const MoveList expected = Expected(kBoard);
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_TRUE(ResetSearchState());

  EXPECT_TRUE(engine_.Think(kBoard).empty());
  ASSERT_TRUE(WaitForSearch(seconds(10)));
  EXPECT_EQ(SearchRunning.load(), 0);
  EXPECT_EQ(SearchResult.from.load(), expected[0]);
  EXPECT_EQ(SearchResult.to.load(), expected[1]);
  EXPECT_EQ(SearchDepth, -1);
  // Asked again about the same board, it answers without a new search.
  EXPECT_EQ(engine_.Think(kBoard), expected);
  EXPECT_EQ(SearchRunning.load(), 0);
  EXPECT_EQ(engine_.Think(kBoard), expected);
}

TEST_F(ThinkTest, ChangeScoreDecidesWhetherANewSearchStarts) {
  const MoveList old_result = Expected(kBoard);
  const BoardText oneEmptied = Change(kBoard, Cell(0, 5), '.');
  // played: the cycle played old_result before the next board was read.
  const struct {
    const char* name;
    BoardText next;
    bool played;
    bool new_search;
  } cases[] = {
      {"same board", kBoard, false, false},
      {"one cell emptied (the lifted piece)", oneEmptied, false, false},
      {"same occupancy, other kinds", Change(kBoard, Cell(0, 9), '5'), false, false},
      {"two cells emptied", Change(oneEmptied, Cell(1, 6), '.'), true, true},
      {"one cell filled", Change(kBoard, Cell(9, 8), '1'), false, true},
      {"one emptied, one filled", Change(oneEmptied, Cell(9, 8), '3'), false, true},
      {"status 111 appears alone", Change(kBoard, 111, 'X'), false, false},
      // A played drag whose clearing and arrivals net out at one emptied cell
      // must not leave the move just played standing as the answer.
      {"one cell emptied after the move was played", oneEmptied, true, true},
      {"same board after the move was played (the game refused it)", kBoard, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ResetSearchState());
    ASSERT_EQ(ThinkToTheEnd(kBoard), old_result);
    if (c.played) Engine::MovePlayed();
    const MoveList answer = engine_.Think(c.next);
    if (c.new_search) {
      EXPECT_TRUE(answer.empty());
      ASSERT_TRUE(WaitForSearch(seconds(10)));
      EXPECT_EQ(engine_.Think(c.next), Expected(c.next));
    } else {
      EXPECT_EQ(answer, old_result);
      EXPECT_EQ(SearchRunning.load(), 0);
    }
  }
}

TEST_F(ThinkTest, StatusRequestsComeFirstInTheirOrder) {
  const struct {
    std::initializer_list<int> set;
    int expected;
  } cases[] = {
      {{101}, 101},      {{104, 105}, 104}, {{106, 107}, 107}, {{100, 101, 102, 103, 104}, 100},
      {{103, 102}, 102}, {{105, 106}, 105}, {{106}, 106},      {{107, 111, 110}, 107},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ResetSearchState());
    EXPECT_EQ(engine_.Think(WithStatus(kBoard, c.set)), MoveList{c.expected});
    // No search was started for it.
    EXPECT_EQ(SearchRunning.load(), 0);
    EXPECT_EQ(SearchResult.from.load(), -1);
  }
  // Positions 108..113 are nobody's request.
  EXPECT_TRUE(engine_.Think(WithStatus(kBoard, {108, 109, 110, 111, 112, 113})).empty());
}

TEST_F(ThinkTest, StatusRequestForgetsTheBoardSoTheSameBoardIsSearchedAgain) {
  const MoveList result = ThinkToTheEnd(kBoard);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(engine_.Think(WithStatus(kBoard, {101})), MoveList{101});
  EXPECT_TRUE(PreviousMask.empty());
  EXPECT_TRUE(engine_.Think(kBoard).empty()) << "a fresh search starts";
  ASSERT_TRUE(WaitForSearch(seconds(10)));
  EXPECT_EQ(engine_.Think(kBoard), result);
}

// While a search runs, Think must neither touch the work board nor hand out
// a result. SearchRunning is held set by hand, with no thread behind it, so
// the moment is exact.
TEST_F(ThinkTest, WhileRunningAChangedBoardAbortsAndNothingIsReturned) {
  ASSERT_EQ(ThinkToTheEnd(kBoard).size(), 2u);
  const Animal corner = WorkBoard[0][9][0];
  const std::string mask = PreviousMask;
  SearchRunning = 1;

  EXPECT_TRUE(engine_.Think(kBoard).empty()) << "unchanged board, but a search is running";
  EXPECT_EQ(SearchAbort.load(), 0);
  EXPECT_EQ(PreviousMask, mask);

  // Status requests on the unchanged board: only 105..107 abort.
  EXPECT_EQ(engine_.Think(WithStatus(kBoard, {103})), MoveList{103});
  EXPECT_EQ(SearchAbort.load(), 0);
  EXPECT_TRUE(PreviousMask.empty());
  PreviousMask = mask;
  EXPECT_EQ(engine_.Think(WithStatus(kBoard, {106})), MoveList{106});
  EXPECT_EQ(SearchAbort.load(), 1);
  EXPECT_TRUE(PreviousMask.empty());
  SearchAbort = 0;
  PreviousMask = mask;

  const BoardText other = Change(kBoard, Cell(9, 8), '1');
  EXPECT_TRUE(engine_.Think(other).empty());
  EXPECT_EQ(SearchAbort.load(), 1);
  EXPECT_TRUE(PreviousMask.empty());
  EXPECT_EQ(WorkBoard[0][9][0], corner);
  EXPECT_FALSE(WorkBoard[9][8][0].IsOccupied()) << "layer 0 was not reloaded";

  SearchAbort = 0;
  SearchRunning = 0;
  // The board counts as new once the search is over.
  EXPECT_TRUE(engine_.Think(other).empty());
  ASSERT_TRUE(WaitForSearch(seconds(10)));
  EXPECT_EQ(engine_.Think(other), Expected(other));
}

TEST_F(ThinkTest, AnAbortedSearchLeavesNoResultAndTheNextBoardStartsAfresh) {
  Engine::LoadBoard(kBoard);
  SearchAbort = 1;
  const Engine::Move m = Engine::FindBestMove();
  EXPECT_EQ(m.from, -11);
  EXPECT_EQ(m.to, -11);
  SearchAbort = 0;
  const MoveList expected = Expected(kBoard);
  ASSERT_EQ(expected.size(), 2u);
  // Think resets the flag when it starts a search, so a stale abort cannot stop it.
  SearchAbort = 1;
  EXPECT_EQ(ThinkToTheEnd(kBoard), expected);
}

TEST_F(ThinkTest, AnAbortAfterTheLastCheckStillPublishesNoMove) {
  const struct {
    std::uint8_t abort;
    int from, to;
  } cases[] = {{0, 98, 87}, {1, -11, -11}};
  for (const auto& c : cases) {
    SearchRunning = 1;
    SearchAbort = c.abort;
    PublishSearchResult({98, 87});
    EXPECT_EQ(SearchRunning.load(), 0);
    EXPECT_EQ(SearchResult.from.load(), c.from);
    EXPECT_EQ(SearchResult.to.load(), c.to);
  }
  SearchAbort = 0;
}

TEST_F(ThinkTest, NoLegalMoveGivesAnEmptyListAfterTheSearch) {
  const BoardText full(100, '1');  // and no status part at all
  EXPECT_TRUE(ThinkToTheEnd(full).empty());
  EXPECT_EQ(SearchResult.from.load(), -11);
  EXPECT_EQ(SearchResult.to.load(), -11);
  EXPECT_TRUE(ThinkToTheEnd(BoardText(kBoardTextLength, '.')).empty());
}

TEST_F(ThinkTest, ShortAndOddTextsReadMissingPositionsAsEmpty) {
  const struct {
    BoardText text;
    MoveList expected;
  } cases[] = {
      {BoardText(), {}},
      {BoardText(90, '.') + "1", {90, 99}},  // positions 91.. missing
      {BoardText(104, '.') + "X", {104}},    // a status item at the very end
      {BoardText(300, 'X'), {100}},          // over-long: only 114 count
      {BoardText("\x80\xff\x01\x7f X", 6), {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ResetSearchState());
    EXPECT_EQ(ThinkToTheEnd(c.text), c.expected);
  }
}

}  // namespace

namespace {

// The window thread may reload the settings while a search runs; the search
// must keep the mode it started with.
TEST_F(ThinkTest, SearchKeepsTheModeItStartedWith) {
  const BoardText board = Rows({"6666.6"});
  HighScoreMode = true;
  const MoveList highScore = Expected(board);
  ASSERT_TRUE(ResetSearchState());

  EXPECT_TRUE(engine_.Think(board).empty());
  HighScoreMode = false;
  ASSERT_TRUE(WaitForSearch(seconds(10)));
  EXPECT_EQ(engine_.Think(board), highScore);
  EXPECT_NE(highScore, (MoveList{95, 94}));
}

}  // namespace
