// mimbo-strength: the engine plays the reference game's rules directly, board
// text by board text, learning the arrivals as the play cycle does, and says
// how each game went and what a user's hour of play would bring. The engine
// sees what it sees in auto-play and nothing more: the board text, the move
// count and the arrivals it learned.
//
// Play time is modelled on mimbo autoplay's virtual clock: a fixed time per
// move, the executor's wait after a move that leaves a column full, and the
// end panel and new game between games.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/arrivals.h"
#include "engine/engine.h"
#include "engine/lookahead.h"
#include "engine/sampled.h"
#include "game/rules.h"
#include "settings/settings.h"

namespace {

struct Field {
  const char* name;
  std::int32_t* value;
};

std::vector<Field> Fields() {
  std::vector<Field> f;
  SampledWeights& s = SampledTuning;
  f.push_back({"width", &s.width});
  f.push_back({"samples", &s.samples});
  f.push_back({"replyWidth", &s.replyWidth});
  f.push_back({"thirdPly", &s.thirdPly});
  f.push_back({"future", &s.future});
  f.push_back({"gameOver", &s.gameOver});
  f.push_back({"maxPositions", &s.maxPositions});
  f.push_back({"lamp", &s.lamp});
  LookAheadWeights& b = s.board;
  static const char* kGroup[] = {"group0", "group1", "group2", "group3", "group4"};
  static const char* kChick[] = {"chick0", "chick1", "chick2", "chick3", "chick4"};
  for (int i = 0; i < 5; ++i) {
    f.push_back({kGroup[i], &b.group[i]});
    f.push_back({kChick[i], &b.chick[i]});
  }
  static const char* kHeight[] = {"h0", "h1", "h2", "h3", "h4", "h5",
                                  "h6", "h7", "h8", "h9", "h10"};
  for (int i = 0; i < 11; ++i) f.push_back({kHeight[i], &b.height[i]});
  f.push_back({"piece", &b.piece});
  f.push_back({"clearBonus", &b.clearBonus});
  return f;
}

bool Set(const std::string& assignment) {
  const auto eq = assignment.find('=');
  if (eq == std::string::npos) return false;
  const std::string name = assignment.substr(0, eq);
  for (const Field& f : Fields()) {
    if (name == f.name) {
      *f.value = std::atoi(assignment.c_str() + eq + 1);
      return true;
    }
  }
  return false;
}

// mimbo autoplay's clock, fitted to its runs: per move, the executor's wait
// while a column is full after it, and between two games.
constexpr double kMoveSeconds = 1.43;
constexpr double kLampSeconds = 1.5;
constexpr double kGameSeconds = 3.8;

}  // namespace

int main(int argc, char** argv) {
  int games = 10, seed = 1001, lookAhead = 2;
  bool quiet = false;
  quarro::ArrivalRule rule = quarro::ArrivalRule::Reference;
  ThinkSpeed = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--games" && more) {
      games = std::atoi(argv[++i]);
    } else if (a == "--seed" && more) {
      seed = std::atoi(argv[++i]);
    } else if (a == "--lookahead" && more) {
      lookAhead = std::atoi(argv[++i]);
    } else if (a == "--think-speed" && more) {
      ThinkSpeed = std::atoi(argv[++i]);
    } else if (a == "--arrivals" && more) {
      if (!quarro::ParseArrivalRule(argv[++i], &rule)) return 2;
    } else if (a == "--set" && more) {
      if (!Set(argv[++i])) {
        std::fprintf(stderr, "mimbo-strength: no weight '%s'\n", argv[i]);
        return 2;
      }
    } else if (a == "--quiet") {
      quiet = true;
    } else {
      std::fprintf(stderr,
                   "usage: mimbo-strength [--games N] [--seed S] [--lookahead 0|1|2] "
                   "[--think-speed N] [--arrivals reference|outer] [--set NAME=VALUE]... "
                   "[--quiet]\n");
      return 2;
    }
  }
  LookAhead = lookAhead;
  // The board weights set are the look-ahead's too, when it plays.
  if (lookAhead == 1) LookAheadTuning = SampledTuning.board;
  LearnedArrivals.Reset();

  long long score = 0, tokens = 0, moves = 0, lamps = 0, bonuses = 0;
  // Points by the move's number in the game, in steps of 25: what a longer
  // game is worth.
  constexpr int kStages = 10;
  long long stagePoints[kStages] = {}, stageMoves[kStages] = {};
  std::vector<double> ms;
  for (int s = seed; s < seed + games; ++s) {
    quarro::Game g(static_cast<std::uint64_t>(s), rule);
    int lampMoves = 0;
    while (!g.Over()) {
      const std::string before = g.BoardText();
      Engine::LoadBoard(before);
      GameMoveNumber = g.MovesPlayed();
      const auto start = std::chrono::steady_clock::now();
      const Engine::Move m = lookAhead == 2   ? SampledBestMove()
                             : lookAhead == 1 ? LookAheadBestMove()
                                              : Engine::FindBestMove();
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      const int stage = std::min(g.MovesPlayed() / 25, kStages - 1);
      const quarro::MoveOutcome out = g.Move(m.from, m.to);
      if (m.from < 0 || !out.legal) {
        std::fprintf(stderr, "mimbo-strength: seed %d move %d refused\n", s, g.MovesPlayed());
        return 1;
      }
      stagePoints[stage] += out.points;
      ++stageMoves[stage];
      lampMoves += g.AnyColumnFull();
      if (!g.Over()) {
        LearnedArrivals.Observe(before, m.from, m.to, g.BoardText(), g.MovesPlayed() - 1);
      }
    }
    if (!quiet) {
      std::printf("game %d score %d moves %d kind6 %d lamp %d\n", s, g.Score(), g.MovesPlayed(),
                  g.SpecialGroups(), lampMoves);
      std::fflush(stdout);
    }
    score += g.Score();
    tokens += g.Tokens();
    moves += g.MovesPlayed();
    lamps += lampMoves;
    bonuses += g.SpecialGroups();
  }
  const double hours =
      (moves * kMoveSeconds + lamps * kLampSeconds + games * kGameSeconds) / 3600.0;
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) {
    return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))];
  };
  std::printf(
      "games %d score %lld tokens %lld moves %lld kind6 %lld lamp %lld hours %.4f "
      "mean %.1f moves-per-game %.1f kind6-per-game %.3f tokens-per-hour %.1f "
      "ms %.1f %.1f %.1f\n",
      games, score, tokens, moves, bonuses, lamps, hours, static_cast<double>(score) / games,
      static_cast<double>(moves) / games, static_cast<double>(bonuses) / games, tokens / hours,
      at(0.5), at(0.95), ms.empty() ? 0.0 : ms.back());
  std::printf("points-per-move-by-25-moves");
  for (int i = 0; i < kStages; ++i) {
    std::printf(" %.1f/%lld",
                stageMoves[i] > 0 ? static_cast<double>(stagePoints[i]) / stageMoves[i] : 0.0,
                stageMoves[i]);
  }
  std::printf("\n");
  return 0;
}
