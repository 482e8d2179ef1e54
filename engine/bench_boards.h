// A fixed, seeded set of mid-game boards for timing the search and for a
// signature that changes whenever the engine's choices change.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/board.h"

// splitmix64: the same sequence on every compiler and library.
class BoardRng {
 public:
  explicit BoardRng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform enough for test boards: n must be positive.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// A settled board: every column filled from the bottom to a random height
// between min_height and 10, pieces drawn from the codes the board reader
// writes (plain, both marks, kind 6); status 111 present on about a quarter.
BoardText RandomSettledBoard(BoardRng& rng, int min_height);

inline constexpr std::uint64_t kBenchSeed = 0x51a7e5eedULL;
inline constexpr int kBenchBoardCount = 1000;

std::vector<BoardText> BenchBoards(int count = kBenchBoardCount, std::uint64_t seed = kBenchSeed);

struct BenchOutcome {
  std::uint64_t signature;  // FNV-1a over every chosen (from, to)
  double seconds;
};

// Loads each board and runs the search on the calling thread, Normal mode on
// even boards and High Score mode on odd ones, with a generous ThinkSpeed.
// Leaves both settings as found. lookAhead picks the search as the setting
// does: 1 the look-ahead, 2 the sampled search (with the arrivals learned so
// far). Must not run while a background search is running.
BenchOutcome RunBench(const std::vector<BoardText>& boards, int lookAhead = 0);
