#include "game/policy.h"

#include <climits>

namespace quarro {

bool ChooseGreedyMove(const Game& game, int* fromPos, int* toPos) {
  int best = INT_MIN;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      for (int k = 0; k < kColumns; ++k) {
        if (!game.CanMove(c, r, k)) continue;
        Game trial = Game::Empty();
        for (int rr = 0; rr < kRows; ++rr) {
          for (int cc = 0; cc < kColumns; ++cc) trial.Set(cc, rr, game.At(cc, rr));
        }
        const int landing = game.LandingRow(k);
        const int points = trial.Move(c, r, k).points;
        // A full column risks an overflow: worth it only for points.
        const int score = points * 4 - (trial.AnyColumnFull() ? 3 : 0);
        if (score >= best) {
          best = score;
          *fromPos = r * kColumns + c;
          *toPos = landing * kColumns + k;
        }
      }
    }
  }
  return best != INT_MIN;
}

Game PlayGreedy(std::uint64_t seed, int moves) {
  Game game(seed);
  int from = 0, to = 0;
  for (int i = 0; i < moves && !game.Over() && ChooseGreedyMove(game, &from, &to); ++i) {
    game.Move(from, to);
  }
  return game;
}

}  // namespace quarro
