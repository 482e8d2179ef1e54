// Games played by the assistant's engine end by themselves, neither at once
// nor never.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/rules.h"

namespace quarro {
namespace {

TEST(EngineGames, EndByThemselvesAfterAboutAHundredMoves) {
  const int games = 6;
  int total = 0;
  for (int seed = 1; seed <= games; ++seed) {
    Game g(seed);
    while (!g.Over() && g.MovesPlayed() < 1000) {
      Engine::LoadBoard(g.BoardText());
      const Engine::Move m = Engine::FindBestMove();
      ASSERT_GE(m.from, 0) << "seed " << seed << " after " << g.MovesPlayed();
      ASSERT_TRUE(g.Move(m.from, m.to).legal) << "seed " << seed;
    }
    EXPECT_TRUE(g.Over()) << "seed " << seed;
    EXPECT_GE(g.MovesPlayed(), 30) << "seed " << seed;
    EXPECT_LE(g.MovesPlayed(), 200) << "seed " << seed;
    total += g.MovesPlayed();
  }
  EXPECT_GE(total / games, 40);
  EXPECT_LE(total / games, 150);
}

// Short games are for end-to-end runs that want game ends quickly, also
// when the engine plays.
TEST(EngineGames, ShortGamesEndWithinAboutTenMoves) {
  int total = 0;
  for (int seed = 1; seed <= 20; ++seed) {
    Game g = Game::Short(seed);
    while (!g.Over() && g.MovesPlayed() < 100) {
      Engine::LoadBoard(g.BoardText());
      const Engine::Move m = Engine::FindBestMove();
      ASSERT_GE(m.from, 0) << "seed " << seed << " after " << g.MovesPlayed();
      ASSERT_TRUE(g.Move(m.from, m.to).legal) << "seed " << seed;
    }
    EXPECT_TRUE(g.Over()) << "seed " << seed;
    EXPECT_GE(g.MovesPlayed(), 3) << "seed " << seed;
    EXPECT_LE(g.MovesPlayed(), 25) << "seed " << seed;
    total += g.MovesPlayed();
  }
  EXPECT_GE(total / 20, 5);
  EXPECT_LE(total / 20, 15);
}

}  // namespace
}  // namespace quarro
