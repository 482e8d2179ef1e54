// Games played by the assistant's engine end by themselves, neither at once
// nor never.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/rules.h"

namespace quarro {
namespace {

// Normal games last about a hundred moves; short ones, for end-to-end runs
// that want game ends quickly, about ten.
TEST(EngineGames, EndByThemselvesAfterTheirLength) {
  const struct {
    bool shortGames;
    int games, fewest, most, meanLow, meanHigh;
  } cases[] = {{false, 6, 30, 200, 40, 150}, {true, 20, 3, 25, 5, 15}};
  for (const auto& c : cases) {
    int total = 0;
    for (int seed = 1; seed <= c.games; ++seed) {
      Game g = c.shortGames ? Game::Short(seed) : Game(seed);
      while (!g.Over() && g.MovesPlayed() < 1000) {
        Engine::LoadBoard(g.BoardText());
        const Engine::Move m = Engine::FindBestMove();
        ASSERT_GE(m.from, 0) << "seed " << seed << " after " << g.MovesPlayed();
        ASSERT_TRUE(g.Move(m.from, m.to).legal) << "seed " << seed;
      }
      EXPECT_TRUE(g.Over()) << "seed " << seed;
      EXPECT_GE(g.MovesPlayed(), c.fewest) << "seed " << seed << " short " << c.shortGames;
      EXPECT_LE(g.MovesPlayed(), c.most) << "seed " << seed << " short " << c.shortGames;
      total += g.MovesPlayed();
    }
    EXPECT_GE(total / c.games, c.meanLow) << "short " << c.shortGames;
    EXPECT_LE(total / c.games, c.meanHigh) << "short " << c.shortGames;
  }
}

}  // namespace
}  // namespace quarro
