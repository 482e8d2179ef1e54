#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/engine.h"
#include "engine/test_boards.h"
#include "settings/settings.h"

namespace {

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults();
    ASSERT_TRUE(ResetSearchState());
  }
  void TearDown() override { ResetSettingsToDefaults(); }

  // Loads text and tries it on the scratch layer, as the search does.
  static int EvaluateCopy(const BoardText& text, SearchPass pass) {
    Engine::LoadBoard(text);
    Engine::CopyLayer(0);
    return Engine::Evaluate(1, pass);
  }

  static std::string Layer(int L) {
    std::string s;
    for (int y = 0; y < kBoardSize; ++y)
      for (int x = 0; x < kBoardSize; ++x) s += WorkBoard[x][y][L].kind;
    return s;
  }
};

TEST_F(SearchTest, CountsAndLandingRowsOnAColumnFixture) {
  // Column 0: full; column 1: three settled and one floating at row 0; column 2: empty;
  // column 3: only a floating piece at row 0.
  BoardText text = Rows({"11.2", "2", "1", "2", "1", "2", "1", "21", "11", "21"});
  Engine::LoadBoard(text);
  EXPECT_EQ(Engine::CountColumn(0, 0), 10);
  EXPECT_EQ(Engine::CountColumn(1, 0), 4);
  EXPECT_EQ(Engine::CountColumn(2, 0), 0);
  EXPECT_EQ(Engine::CountColumn(3, 0), 1);
  EXPECT_EQ(Engine::CountAbove(0, 9, 0), 9);
  EXPECT_EQ(Engine::CountAbove(0, 0, 0), 0);
  EXPECT_EQ(Engine::CountAbove(1, 9, 0), 3);  // rows 7, 8 and the piece at row 0
  EXPECT_EQ(Engine::CountTopRow(0), 3);
  EXPECT_EQ(Engine::LandingRow(0, 0), -1);
  EXPECT_EQ(Engine::LandingRow(1, 0), -1);  // the floating top piece decides
  EXPECT_EQ(Engine::LandingRow(2, 0), 9);
  EXPECT_EQ(Engine::LandingRow(3, 0), -1);
  // Arguments off the grid or the layers are answered, never followed.
  EXPECT_EQ(Engine::CountColumn(-1, 0), 0);
  EXPECT_EQ(Engine::CountColumn(10, 0), 0);
  EXPECT_EQ(Engine::CountColumn(0, 2), 0);
  EXPECT_EQ(Engine::CountAbove(0, 12, 0), 10);
  EXPECT_EQ(Engine::CountAbove(11, 5, 0), 0);
  EXPECT_EQ(Engine::LandingRow(10, 0), -1);
  EXPECT_EQ(Engine::CountTopRow(-1), 0);
  EXPECT_FALSE(Engine::SettleColumn(10, 0));
  Engine::CopyLayer(1);  // there is no layer 2
  EXPECT_EQ(Engine::Evaluate(2, SearchPass::kStrict), 0);
}

TEST_F(SearchTest, MoveStackKeepsOrderAndRefusesStacksThatWouldLeaveTheGrid) {
  Engine::LoadBoard(Rows({"3", "2", "1", "4.5"}));
  Engine::MoveStack(0, 0, 8, 1, Engine::LandingRow(1, 0));
  // The picked "1" lands on row 9 of column 1, "2" and "3" ride on it in order; "4" stays.
  EXPECT_EQ(Layer(0).substr(60),
            std::string("..........") + ".3........" + ".2........" + "415.......");
  // Three pieces onto a column whose landing row is 1 would need row -1.
  Engine::LoadBoard(Rows({"1", "2", "3.1", "4.2", "5.3", "1.4", "2.5", "3.1", "4.2", "5.3"}));
  const std::string before = Layer(0);
  Engine::MoveStack(0, 0, 2, 2, Engine::LandingRow(2, 0));
  EXPECT_EQ(Layer(0), before);
  Engine::MoveStack(0, 0, 9, 2, -5);
  Engine::MoveStack(0, 0, 9, 2, 10);
  Engine::MoveStack(0, -1, 9, 2, 5);
  Engine::MoveStack(0, 0, 9, 0, 5);
  EXPECT_EQ(Layer(0), before);
}

TEST_F(SearchTest, SettleColumnCompactsGapsAndReportsMovement) {
  Engine::LoadBoard(Rows({"1", ".", "2", ".", ".", "3", "4"}));
  EXPECT_TRUE(Engine::SettleColumn(0, 0));
  EXPECT_EQ(Layer(0).substr(60),
            std::string("1.........") + "2........." + "3........." + "4.........");
  EXPECT_FALSE(Engine::SettleColumn(0, 0));
  EXPECT_FALSE(Engine::SettleAll(0));
  Engine::LoadBoard(Rows({"...5", "....", "1..2"}));
  EXPECT_TRUE(Engine::SettleAll(0));
  EXPECT_EQ(WorkBoard[3][8][0].kind, '5');
}

TEST_F(SearchTest, CountGroupJoinsMarkedPiecesOfTheKindThroughEdgesOnly) {
  Engine::LoadBoard(Rows({"2.2", ".n2", "22.", "3.2"}));
  std::uint8_t doubled = 0;
  EXPECT_EQ(Engine::CountGroup(0, 8, '2', 0, doubled), 5);  // not the diagonal (0,6) nor (2,9)
  EXPECT_EQ(doubled, 1);
  doubled = 0;
  EXPECT_EQ(Engine::CountGroup(2, 9, '2', 0, doubled), 1);
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(Engine::CountGroup(-1, 3, '2', 0, doubled), 0);
  Engine::RemoveGroup(0, 8, '2', 0);
  EXPECT_EQ(Layer(0).substr(60),
            std::string("2.........") + ".........." + ".........." + "3.2.......");
  EXPECT_EQ(SearchDepth, -1);
}

TEST_F(SearchTest, EvaluateScoresGroupsByTheRules) {
  const struct {
    const char* name;
    BoardText board;
    bool high_score;
    int strict, relaxed;
  } cases[] = {
      {"single piece", Rows({"3"}), false, 0, 10},
      {"five plain clear", Rows({"22222"}), false, 5, 15},
      {"a doubler doubles", Rows({"22n22"}), false, 10, 20},
      {"marked only never counts", Rows({"nqnqn"}), false, 0, 10},
      {"a pair counts in the relaxed pass only", Rows({"22"}), false, 0, 14},
      {"four plain: 4 per seed", Rows({"2222"}), false, 0, 26},
      {"four with a doubler: 8 per seed", Rows({"22n2"}), false, 0, 34},
      {"kind 6 in Normal mode", Rows({"66666"}), false, 505, 515},
      {"kind 6 in High Score mode", Rows({"66666"}), true, -495, -485},
      // Clearing the "2"s drops "3333" beside the lone "3": a second clear. The relaxed
      // pass also counts the four "3"s from each of their seeds before they fall.
      {"cascade", Rows({".3333", "322222"}), false, 10, 36},
      {"top row without the warning", Rows({"1", "2", "1", "2", "1", "2", "1", "2", "1", "2"}),
       false, 0, 9},
      {"top row with the warning",
       WithStatus(Rows({"1", "2", "1", "2", "1", "2", "1", "2", "1", "2"}), {111}), false, -1000,
       9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HighScoreMode = c.high_score;
    EXPECT_EQ(EvaluateCopy(c.board, SearchPass::kStrict), c.strict);
    EXPECT_EQ(EvaluateCopy(c.board, SearchPass::kRelaxed), c.relaxed);
  }
}

TEST_F(SearchTest, EvaluateRemovesClearedGroupsAndLetsPiecesFall) {
  EvaluateCopy(Rows({"4", "5", "22222"}), SearchPass::kStrict);
  EXPECT_EQ(Layer(1).substr(80), std::string("4.........") + "5.........");
  EXPECT_EQ(Layer(0).substr(90), "22222.....");  // layer 0 untouched
}

struct MoveCase {
  const char* name;
  BoardText board;
  bool high_score;
  int think_speed;
  int from, to;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class FindBestMoveTest : public SearchTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FindBestMoveTest, ChoosesTheExpectedMove) {
  const MoveCase& c = GetParam();
  HighScoreMode = c.high_score;
  ThinkSpeed = c.think_speed;
  Engine::LoadBoard(c.board);
  const Engine::Move m = Engine::FindBestMove();
  EXPECT_EQ(m.from, c.from);
  EXPECT_EQ(m.to, c.to);
  EXPECT_EQ(SearchDepth, -1);
}

// Column 0 is full with a "3" on top; "3333" waits on row 9; either the top
// "3" or the lone "3" at (6,9) can complete it in column 5.
const BoardText kTopRowBoard = Rows({"3", "1", "2", "1", "2", "1", "2", "1", "2", "13333..3"});

// Column 1 holds 9 pieces, "3333" on top; a "3" alone at (5,9) completes it.
const BoardText kNinePieceColumn = Rows({".3", ".3", ".3", ".3", ".1", ".2", ".1", "42", "12...3"});

INSTANTIATE_TEST_SUITE_P(
    Cases, FindBestMoveTest,
    ::testing::Values(
        // Relaxed scores every move 10; the last candidate is (0,9) to column 9.
        MoveCase{"single piece bottom-left", Rows({"1"}), false, 3, 90, 99},
        // A piece never goes to its own column: the last target is column 8.
        MoveCase{"single piece bottom-right", Rows({".........1"}), false, 3, 99, 98},
        MoveCase{"empty board", Rows({}), false, 3, -11, -11},
        // Both clear five; the later source wins the tie.
        MoveCase{"tie goes to the later source", kTopRowBoard, false, 3, Cell(7, 9), Cell(5, 9)},
        MoveCase{"top-row penalty under the warning", WithStatus(kTopRowBoard, {111}), false, 3,
                 Cell(0, 0), Cell(5, 9)},
        MoveCase{"kind 6 group in Normal mode", Rows({"6666.6"}), false, 3, 95, 94},
        // Column 1 holds 9; only a piece with nothing above may join it.
        MoveCase{"nine-piece column takes a lone piece", kNinePieceColumn, false, 3, Cell(5, 9),
                 Cell(1, 0)}),
    [](const ::testing::TestParamInfo<MoveCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
      return name;
    });

TEST_F(SearchTest, FullerColumnsRefuseWhatDoesNotFit) {
  const struct {
    const char* name;
    BoardText board;
    int refused_from;  // -1: no source may go to column 1
  } cases[] = {
      // The "3" now carries a "4": a stack of two does not fit on nine.
      {"nine and a stack of two",
       Rows({".3", ".3", ".3", ".3", ".1", ".2", ".1", "42...4", "12...3"}), Cell(5, 9)},
      // Ten pieces take nothing, not even the lone "3".
      {"ten", Rows({".3", ".3", ".3", ".3", ".1", ".2", ".1", ".2", "42", "12...3"}), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::LoadBoard(c.board);
    const Engine::Move m = Engine::FindBestMove();
    ASSERT_GE(m.from, 0);
    ASSERT_GE(m.to, 0);
    if (c.refused_from < 0 || m.from == c.refused_from) {
      EXPECT_NE(m.to % 10, 1);
    }
  }
}

TEST_F(SearchTest, HighScoreModeNeverPlaysIntoAKindSixClear) {
  HighScoreMode = true;
  Engine::LoadBoard(Rows({"6666.6"}));
  const Engine::Move m = Engine::FindBestMove();
  EXPECT_GE(m.from, 0);
  EXPECT_GE(m.to, 0);
  EXPECT_FALSE(m.from == 95 && m.to == 94);
}

TEST_F(SearchTest, ThinkSpeedZeroLeavesTheChoiceToTheRelaxedPass) {
  // Strict: only completing "3333" scores (5); relaxed prefers building pairs and triples.
  const BoardText board = Rows({"3333.3"});
  Engine::LoadBoard(board);
  const Engine::Move strict = Engine::FindBestMove();
  EXPECT_EQ(strict.from, 95);
  EXPECT_EQ(strict.to, 94);
  for (int speed : {0, -1}) {
    ThinkSpeed = speed;
    const Engine::Move relaxed = Engine::FindBestMove();
    EXPECT_GE(relaxed.from, 0);
    EXPECT_FALSE(relaxed.from == strict.from && relaxed.to == strict.to) << speed;
  }
}

TEST_F(SearchTest, FloatingPiecesNeverPushAStackOffTheGrid) {
  // Column 2's only piece floats at row 0; column 3's at row 1. Nothing may land above row 0.
  for (const char* top : {"..1", "..6"}) {
    BoardText board = Rows({top, "...2", "..........", "..........", "..........", "..........",
                            "..........", "..........", "3.........", "4.....5..."});
    Engine::LoadBoard(board);
    const Engine::Move m = Engine::FindBestMove();
    ASSERT_GE(m.from, 0);
    ASSERT_LT(m.from, 100);
    ASSERT_GE(m.to, 0);
    ASSERT_LT(m.to, 100);
    EXPECT_NE(m.to % 10, 2) << "column 2 has no room";
    if (m.to % 10 == 3) {
      EXPECT_EQ(Engine::CountAbove(m.from % 10, m.from / 10, 0), 0);
    }
  }
}

TEST_F(SearchTest, AbortBeforeTheSearchGivesNoMove) {
  Engine::LoadBoard(Rows({"3333.3"}));
  SearchAbort = 1;
  const Engine::Move m = Engine::FindBestMove();
  SearchAbort = 0;
  EXPECT_EQ(m.from, -11);
  EXPECT_EQ(m.to, -11);
  EXPECT_EQ(SearchDepth, -1);
}

}  // namespace
