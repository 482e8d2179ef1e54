/*
 * Generates repeatable boards from a seed, then times a chosen search over them and hashes its
 * moves. RunBench works through the engine's shared board and the global settings, which it
 * changes for the run and puts back at the end.
 */
#include "engine/bench_boards.h"

#include <chrono>

#include "engine/engine.h"
#include "engine/lookahead.h"
#include "engine/sampled.h"
#include "settings/settings.h"

std::uint64_t BoardRng::Next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

namespace {

// Per kind 0..5: plain, mark A, mark B.
constexpr const char* kReaderCodes[6] = {"0uk", "1rb", "2qn", "3tl", "4s7", "5jh"};

char RandomPiece(BoardRng& rng) {
  // Values 0 to 11 pair up into the six ordinary kinds and 12 gives '6'. Of the eight mark values,
  // 0 to 5 mean plain: kind 7 with mark 6 picks 't'.
  const int kind = rng.Below(13);
  if (kind >= 12) return '6';
  const int mark = rng.Below(8);
  return kReaderCodes[kind / 2][mark < 6 ? 0 : mark - 5];
}

}  // namespace

BoardText RandomSettledBoard(BoardRng& rng, int min_height) {
  BoardText text(kBoardTextLength, '.');
  for (int x = 0; x < kBoardSize; ++x) {
    // min_height may be at most 10, or Below would get no positive range; 3 gives heights 3 to 10.
    const int height = min_height + rng.Below(kBoardSize - min_height + 1);
    for (int i = 0; i < height; ++i) text[(kBoardSize - 1 - i) * kBoardSize + x] = RandomPiece(rng);
  }
  if (rng.Below(4) == 0) text[111] = 'X';
  return text;
}

std::vector<BoardText> BenchBoards(int count, std::uint64_t seed) {
  // One generator serves all the boards, so an extra draw anywhere shifts every later board and
  // with it the signature.
  BoardRng rng(seed);
  std::vector<BoardText> boards;
  boards.reserve(count);
  for (int i = 0; i < count; ++i) boards.push_back(RandomSettledBoard(rng, 3));
  return boards;
}

BenchOutcome RunBench(const std::vector<BoardText>& boards, int lookAhead) {
  const bool mode = HighScoreMode;
  const std::int32_t speed = ThinkSpeed;
  // A budget no board comes near, so that the signature never depends on load.
  ThinkSpeed = 60;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  auto mix = [&hash](int v) {
    for (int b = 0; b < 4; ++b) {
      hash ^= static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b));
      hash *= 0x100000001b3ULL;
    }
  };
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < boards.size(); ++i) {
    // A search called directly on this thread reads the global settings, so the mode must be set
    // before it.
    HighScoreMode = i % 2 == 1;
    Engine::LoadBoard(boards[i]);
    const Engine::Move m = lookAhead == 2   ? SampledBestMove()
                           : lookAhead == 1 ? LookAheadBestMove()
                                            : Engine::FindBestMove();
    mix(m.from);
    mix(m.to);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  HighScoreMode = mode;
  ThinkSpeed = speed;
  return {hash, took.count()};
}
