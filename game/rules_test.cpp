#include "game/rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/policy.h"

namespace quarro {
namespace {

// Rows from the top, one character per column in reader codes; rows missing
// at the top are empty.
Game Board(const std::vector<std::string>& rows) {
  Game g = Game::Empty();
  const int first = kRows - static_cast<int>(rows.size());
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    for (int c = 0; c < kColumns; ++c) g.Set(c, first + i, PieceFromCode(rows[i][c]));
  }
  return g;
}

std::string Cells(const Game& g) { return g.BoardText().substr(0, 100); }

TEST(PieceCodes, EveryKindAndMarkHasTheReadersCode) {
  const char* expected[kKinds] = {"0uk", "1rb", "2qn", "3tl", "4s7", "5jh", "666"};
  for (int k = 0; k < kKinds; ++k) {
    for (int m = 0; m < 3; ++m) {
      const Piece p{static_cast<std::int8_t>(k), Mark(m)};
      const char code = PieceCode(p);
      EXPECT_EQ(code, expected[k][m]) << "kind " << k << " mark " << m;
      const Piece back = PieceFromCode(code);
      EXPECT_EQ(back.kind, k);
      // The special kind never carries a mark.
      EXPECT_EQ(back.mark, k == kSpecialKind ? Mark::None : Mark(m));
    }
  }
  for (char code : {'.', 'X', 'v', 'A', ' ', '8', '9', 'a', 'c'}) {
    EXPECT_TRUE(PieceFromCode(code).Empty()) << code;
  }
  EXPECT_EQ(PieceCode(Piece{}), '.');
}

TEST(Moves, StackFitsOrTheMoveIsRefused) {
  // Column 0 holds 9 pieces; column 1 holds 10; column 2 has a 3-stack.
  Game g = Board({".1........", "01........", "01........", "01........", "01........",
                  "01........", "01........", "013.......", "012.......", "014......."});
  EXPECT_FALSE(g.CanMove(2, 9, 1)) << "a full column takes nothing";
  EXPECT_FALSE(g.CanMove(2, 7, 2)) << "never onto its own column";
  EXPECT_TRUE(g.CanMove(2, 7, 0)) << "a lone top piece fits on nine";
  EXPECT_FALSE(g.CanMove(2, 8, 0)) << "a two-stack does not fit on nine";
  EXPECT_FALSE(g.CanMove(3, 9, 0)) << "an empty cell is no source";
  EXPECT_FALSE(g.CanMove(-1, 9, 0));
  EXPECT_FALSE(g.CanMove(2, 9, 10));
  EXPECT_FALSE(g.Move(92, 91).legal);
  EXPECT_FALSE(g.Move(-5, 3).legal);
  EXPECT_FALSE(g.Move(5, 300).legal);
}

TEST(Moves, PickedPieceCarriesItsStackInOrder) {
  Game g = Board({"3.........", "2.........", "1........4"});
  const MoveOutcome out = g.Move(80, 99);  // the '2' with the '3' on it
  EXPECT_TRUE(out.legal);
  EXPECT_EQ(out.points, 0);
  EXPECT_EQ(Cells(g), std::string(70, '.') + ".........3" + ".........2" + "1........4");
  EXPECT_EQ(g.MovesPlayed(), 1);
}

struct ClearCase {
  const char* name;
  std::vector<std::string> rows;
  int fromPos, toPos;
  int points;
  int cleared;
  int specialGroups = 0;  // kind-6 groups cleared, each with its bonus
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class Clearing : public ::testing::TestWithParam<ClearCase> {};

TEST_P(Clearing, ScoresAsTheEngineCounts) {
  const ClearCase& c = GetParam();
  Game g = Board(c.rows);
  const MoveOutcome out = g.Move(c.fromPos, c.toPos);
  ASSERT_TRUE(out.legal);
  EXPECT_EQ(out.points, c.points);
  EXPECT_EQ(out.cleared, c.cleared);
  EXPECT_EQ(g.Score(), c.points);
  EXPECT_EQ(g.SpecialGroups(), c.specialGroups);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, Clearing,
    ::testing::Values(
        // The fifth piece of kind 2 joins four, one of them a doubler: 2 x 5.
        ClearCase{"doubled_five", {"2........2", "22q......1"}, 89, 93, 10, 5},
        ClearCase{"plain_five", {"2........2", "222......1"}, 89, 93, 5, 5},
        ClearCase{"four_do_not_clear", {"2........2", "22.......1"}, 89, 92, 0, 0},
        // Marked pieces alone never start a group, however many there are.
        ClearCase{"marked_only", {"n........n", "nnnq.....1"}, 89, 94, 0, 0},
        ClearCase{"special_five", {"6........6", "666......1"}, 89, 93, 505, 5, 1},
        // Four kind-6 pieces next to each other earn nothing yet.
        ClearCase{"special_four", {"6........6", "66.......1"}, 89, 92, 0, 0, 0},
        // The 2s clear and the 6 above them falls into a bonus group.
        ClearCase{
            "special_cascade", {"6.........", "2222......", "66664....2"}, 99, 94, 510, 10, 1},
        // Clearing the 2s drops the 3 into a row of four 3s: 5 + 5.
        ClearCase{"cascade", {"3.........", "2222......", "33334....2"}, 99, 94, 10, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Clearing, PiecesAboveAClearedGroupFall) {
  Game g = Board({"44........", "11........", "111.....11"});
  // Dropping a 1 on column 2 makes six 1s; the 4s above fall to the floor.
  EXPECT_EQ(g.Move(98, 92).points, 6);
  EXPECT_EQ(Cells(g), std::string(90, '.') + "44.......1");
}

TEST(BoardText, StatusItemsFollowTheBoard) {
  Game g = Board({"5.........", "0.........", "j.........", "0.........", "5.........",
                  "0.........", "5.........", "0.........", "5.........", "0........."});
  std::string text = g.BoardText();
  ASSERT_EQ(text.size(), 114u);
  EXPECT_EQ(text[0], '5');
  EXPECT_EQ(text[20], 'j');
  EXPECT_EQ(text[kWarningItem], 'X') << "column 0 is full";
  EXPECT_EQ(text[kSecondMarkerItem], '.');
  g.Set(5, 9, PieceFromCode('6'));
  text = g.BoardText();
  EXPECT_EQ(text[95], '6');
  EXPECT_EQ(text[kSecondMarkerItem], 'X') << "a special piece lights the bonus lamp";
  EXPECT_EQ(text.substr(100, 10), std::string(10, '.'));
  EXPECT_EQ(text.substr(112), "..");
}

TEST(NewGame, SameSeedSameGameAndNoReadyGroups) {
  for (std::uint64_t seed : {1u, 2u, 77u, 1234u}) {
    Game a(seed), b(seed);
    EXPECT_EQ(a.BoardText(), b.BoardText());
    EXPECT_EQ(a.Resolve(), 0) << "seed " << seed << " opens with a clearable group";
    EXPECT_FALSE(a.Over());
  }
  EXPECT_NE(Game(1).BoardText(), Game(2).BoardText());
}

TEST(NewGame, PlayedGreedilyEndsByItself) {
  int total = 0;
  const int games = 12;
  for (int seed = 1; seed <= games; ++seed) {
    Game g(seed);
    int from = 0, to = 0;
    while (!g.Over() && g.MovesPlayed() < 1000 && ChooseGreedyMove(g, &from, &to)) {
      ASSERT_TRUE(g.Move(from, to).legal);
    }
    EXPECT_TRUE(g.Over()) << "seed " << seed;
    EXPECT_GE(g.MovesPlayed(), 20) << "seed " << seed;
    EXPECT_LE(g.MovesPlayed(), 250) << "seed " << seed;
    EXPECT_EQ(g.Tokens(), g.Score() / 10);
    EXPECT_FALSE(g.Move(from, to).legal) << "no move after the end";
    total += g.MovesPlayed();
  }
  EXPECT_GE(total / games, 40);
  EXPECT_LE(total / games, 150);
}

// The same cells on a board that receives nothing, to tell the move's own
// work from what arrived after it.
Game WithoutArrivals(const Game& g) {
  Game e = Game::Empty();
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) e.Set(c, r, g.At(c, r));
  }
  return e;
}

struct ArrivalCase {
  ArrivalRule rule;
  int perMove;         // before the one more every 25 moves
  int perMoveNoClear;  // after a move that cleared nothing
  double outerShare;   // of the pieces, on columns 0, 1, 8 and 9
};

class Arrivals : public testing::TestWithParam<ArrivalCase> {};

TEST_P(Arrivals, CountAndColumnsFollowTheRule) {
  const ArrivalCase& c = GetParam();
  int outer = 0, placed = 0;
  for (int seed = 1; seed <= 30; ++seed) {
    Game g(seed, c.rule);
    ASSERT_EQ(g.BoardText(), Game(seed).BoardText()) << "the opening does not depend on the rule";
    int from = 0, to = 0;
    while (!g.Over() && ChooseGreedyMove(g, &from, &to)) {
      Game alone = WithoutArrivals(g);
      const MoveOutcome own = alone.Move(from, to);
      const int moves = g.MovesPlayed() + 1;  // counted before the pieces arrive
      const MoveOutcome out = g.Move(from, to);
      ASSERT_TRUE(out.legal);
      if (g.Over()) break;  // an overflow stops the arrivals short
      const int expected = (own.cleared > 0 ? c.perMove : c.perMoveNoClear) + moves / 25;
      ASSERT_EQ(out.arrived, expected) << "seed " << seed << " move " << moves;
      if (out.points != own.points) continue;  // the arrivals cleared something
      for (int col = 0; col < kColumns; ++col) {
        const int more = g.ColumnHeight(col) - alone.ColumnHeight(col);
        placed += more;
        if (col < 2 || col > 7) outer += more;
      }
    }
  }
  ASSERT_GT(placed, 2000);
  EXPECT_NEAR(static_cast<double>(outer) / placed, c.outerShare, 0.04);
}

INSTANTIATE_TEST_SUITE_P(Rules, Arrivals,
                         testing::Values(ArrivalCase{ArrivalRule::Reference, 1, 2, 0.4},
                                         ArrivalCase{ArrivalRule::Outer, 2, 2, 14.0 / 22}),
                         [](const testing::TestParamInfo<ArrivalCase>& info) {
                           return ArrivalRuleName(info.param.rule);
                         });

TEST(Arrivals, RuleNamesRoundTrip) {
  for (ArrivalRule rule : {ArrivalRule::Reference, ArrivalRule::Outer}) {
    ArrivalRule parsed = ArrivalRule::Outer == rule ? ArrivalRule::Reference : ArrivalRule::Outer;
    ASSERT_TRUE(ParseArrivalRule(ArrivalRuleName(rule), &parsed));
    EXPECT_EQ(parsed, rule);
  }
  ArrivalRule untouched = ArrivalRule::Outer;
  EXPECT_FALSE(ParseArrivalRule("Outer", &untouched));
  EXPECT_FALSE(ParseArrivalRule("", &untouched));
  EXPECT_EQ(untouched, ArrivalRule::Outer);
}

}  // namespace
}  // namespace quarro
