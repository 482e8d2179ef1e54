// A few whole games, as `mimbo autoplay` plays them.
#include "app/headless_autoplay.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadlessAutoPlay, ReadsEveryGamesScoreAndTokensAndCountsEachGameOnce) {
  HeadlessOptions options;
  options.games = 2;
  options.seed = 11;
  std::vector<HeadlessGame> told;
  HeadlessCallbacks callbacks;
  callbacks.onGame = [&](const HeadlessGame& g) { told.push_back(g); };
  const HeadlessReport report = RunHeadlessAutoPlay(options, callbacks);

  EXPECT_EQ(report.failure, "");
  ASSERT_EQ(report.games.size(), 2u);
  EXPECT_EQ(report.counted, 2);
  EXPECT_EQ(report.illegalMoves, 0);
  ASSERT_EQ(told.size(), 2u);
  for (std::size_t i = 0; i < report.games.size(); ++i) {
    const HeadlessGame& g = report.games[i];
    SCOPED_TRACE(g.number);
    EXPECT_EQ(g.number, static_cast<int>(i) + 1);
    EXPECT_GT(g.moves, 10);
    EXPECT_GT(g.score, 0);
    EXPECT_EQ(g.scoreRead, g.score);
    EXPECT_EQ(g.tokensRead, g.tokens);
    EXPECT_EQ(told[i].scoreRead, g.scoreRead);
  }
}

// In this game the engine's move 57 clears a group and the arrivals refill all
// but one cell; a stale move handed out again once stopped auto-play for good.
TEST(HeadlessAutoPlay, PlaysOnPastAMoveThatLeavesOneCellEmptied) {
  HeadlessOptions options;
  options.games = 1;
  options.seed = 578;
  const HeadlessReport report = RunHeadlessAutoPlay(options);

  EXPECT_EQ(report.failure, "");
  ASSERT_EQ(report.games.size(), 1u);
  EXPECT_GT(report.games[0].moves, 57);
  EXPECT_EQ(report.games[0].scoreRead, report.games[0].score);
  EXPECT_EQ(report.illegalMoves, 0);
}

}  // namespace
