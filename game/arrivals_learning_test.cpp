// The engine's arrival model learns the rule of the game it watches, from
// board texts alone, whichever rule that is.
#include <gtest/gtest.h>

#include "engine/arrivals.h"
#include "engine/engine.h"
#include "engine/sampled.h"
#include "game/policy.h"
#include "game/rules.h"
#include "settings/settings.h"

namespace quarro {
namespace {

struct Truth {
  ArrivalRule rule;
  double count[2][2];  // [moves 0..24 or 50..74][move cleared nothing, cleared]
  double outerShare;   // of the pieces, on columns 0, 1, 8 and 9
};

double OuterShare(const ArrivalTable& t) {
  const auto share = [&](int c) { return t.column[c] - (c > 0 ? t.column[c - 1] : 0.0f); };
  return share(0) + share(1) + share(8) + share(9);
}

// Watches `games` games of the engine's quick search as the play cycle does:
// the board a move was played on, the move, the next board.
ArrivalModel Watch(ArrivalRule rule, int games, int* refused) {
  ArrivalModel model;
  for (int seed = 501; seed < 501 + games; ++seed) {
    Game g(seed, rule);
    while (!g.Over()) {
      const std::string before = g.BoardText();
      Engine::LoadBoard(before);
      const Engine::Move m = Engine::FindBestMove();
      const int moves = g.MovesPlayed();
      if (!g.Move(m.from, m.to).legal) break;
      if (!g.Over() && !model.Observe(before, m.from, m.to, g.BoardText(), moves)) ++*refused;
    }
  }
  return model;
}

class ArrivalLearning : public testing::TestWithParam<Truth> {};

TEST_P(ArrivalLearning, LearnsTheRuleWithinAFewGames) {
  const Truth& truth = GetParam();
  int refused = 0;
  const ArrivalModel model = Watch(truth.rule, 4, &refused);
  ASSERT_GT(model.Observations(), 300);
  // Only moves whose arrivals cleared a group go unlearned: a few in a hundred.
  EXPECT_LT(refused, model.Observations() / 10);
  const ArrivalTable t = model.Table();
  for (int part = 0; part < 2; ++part) {
    for (int cleared = 0; cleared < 2; ++cleared) {
      const int move = part == 0 ? 12 : 62;
      EXPECT_NEAR(t.MeanCount(move, cleared != 0), truth.count[part][cleared], 0.35)
          << "move " << move << " cleared " << cleared;
    }
  }
  EXPECT_NEAR(OuterShare(t), truth.outerShare, 0.07);
  EXPECT_NEAR(t.marked, 0.25, 0.06);
}

INSTANTIATE_TEST_SUITE_P(Rules, ArrivalLearning,
                         testing::Values(Truth{ArrivalRule::Reference, {{2, 1}, {4, 3}}, 0.4},
                                         Truth{ArrivalRule::Outer, {{2, 2}, {4, 4}}, 14.0 / 22}),
                         [](const testing::TestParamInfo<Truth>& info) {
                           return ArrivalRuleName(info.param.rule);
                         });

TEST(ArrivalModel, StartsFromAPlainGuessAndIgnoresBoardsThatDoNotFollow) {
  ArrivalModel model;
  const ArrivalTable prior = model.Table();
  EXPECT_NEAR(prior.MeanCount(0, false), 1.5, 1e-6);
  EXPECT_NEAR(prior.MeanCount(150, true), 1.5, 1e-6);
  EXPECT_NEAR(OuterShare(prior), 0.4, 1e-6);
  EXPECT_NEAR(prior.marked, 0.5, 1e-6);

  Game g(7);
  int from = 0, to = 0;
  ASSERT_TRUE(ChooseGreedyMove(g, &from, &to));
  const std::string before = g.BoardText();
  g.Move(from, to);
  const std::string after = g.BoardText();
  // Another game's board, the move not played, a move off the board, a board
  // with a piece in the air: none of them says what arrived.
  EXPECT_FALSE(model.Observe(before, from, to, Game(8).BoardText(), 0));
  EXPECT_FALSE(model.Observe(before, from, to, before, 0));
  EXPECT_FALSE(model.Observe(before, -1, to, after, 0));
  std::string floating = after;
  floating[0] = '1';
  EXPECT_FALSE(model.Observe(before, from, to, floating, 0));
  EXPECT_EQ(model.Observations(), 0);
  EXPECT_TRUE(model.Observe(before, from, to, after, 0));
  EXPECT_EQ(model.Observations(), 1);
}

// A board on which nothing arrives, from rows aligned to the bottom.
Game Board(const std::vector<std::string>& rows) {
  Game g = Game::Empty();
  const int first = kRows - static_cast<int>(rows.size());
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    for (int c = 0; c < kColumns && c < static_cast<int>(rows[i].size()); ++c) {
      g.Set(c, first + i, PieceFromCode(rows[i][c]));
    }
  }
  return g;
}

// Four pieces after every move, cleared or not, all on one column: a rule
// that overflows that column within a few moves unless it is kept low.
void TeachFourOn(int column, ArrivalModel& model) {
  for (int i = 0; i < 20; ++i) {
    for (const bool clears : {false, true}) {
      Game g = Board({clears ? "...1111.1." : "....2....."});
      const std::string before = g.BoardText();
      const int from = clears ? 98 : 94, to = clears ? 97 : 95;
      ASSERT_TRUE(g.Move(from, to).legal);
      for (int j = 0; j < 4; ++j) {
        g.Set(column, g.LandingRow(column), Piece{static_cast<std::int8_t>((i + j) % 6)});
      }
      ASSERT_TRUE(model.Observe(before, from, to, g.BoardText(), 0)) << "clears " << clears;
    }
  }
}

TEST(SampledSearch, KeepsRoomOnTheColumnTheLearnedArrivalsFill) {
  ResetSettingsToDefaults();
  GameMoveNumber = 0;
  // Seven pieces on the two outer columns, a few in between: four more on
  // either outer column overflow it unless a stack comes off it first.
  const std::string text = Board({
                                     "3........3",
                                     "4........4",
                                     "5........5",
                                     "2........2",
                                     "3........3",
                                     "4........4",
                                     "5.1.0.1.05",
                                 })
                               .BoardText();
  for (const int column : {0, 9}) {
    LearnedArrivals.Reset();
    TeachFourOn(column, LearnedArrivals);
    Engine::LoadBoard(text);
    SampledStats stats;
    const Engine::Move m = SampledBestMove(&stats);
    EXPECT_FALSE(stats.outOfTime);
    EXPECT_EQ(m.from % kColumns, column) << "pieces learned to arrive on column " << column;
  }
  LearnedArrivals.Reset();
}

}  // namespace
}  // namespace quarro
