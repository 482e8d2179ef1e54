// The sampled search: every stack move scored on the board it leaves, then
// the most promising ones met with sampled arrivals of new pieces (drawn from
// the learned arrival model), each answered with the best reply, the best
// replies looked one move further. It sees only the board in layer 0, the
// move number the play cycle counted and the arrival table the search
// started with, and uses at most the think-time budget.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/lookahead.h"

// Scores in sixteenths of a point, as the look-ahead's.
struct SampledWeights {
  // The board's shape, weighed as the look-ahead weighs it but tuned for
  // boards the sampled arrivals have already filled.
  LookAheadWeights board{};
  // A move after which a column stands full costs play time: the game
  // warns, and the move after it waits.
  std::int32_t lamp = 0;
  std::int32_t width = 24;        // first moves met with sampled arrivals
  std::int32_t samples = 16;      // arrivals sampled for each of them
  std::int32_t replyWidth = 8;    // replies to a sample given one more ply
  std::int32_t thirdPly = 8;      // the third move's gain, in sixteenths
  std::int32_t future = 16;       // the sampled replies' mean, in sixteenths
  std::int32_t gameOver = 32000;  // what a sample that ends the game costs
  // Positions a search resolves at most: past this, more time bought nothing.
  std::int32_t maxPositions = 900000;
};

// Process-wide, read by the search thread; change it only while no search runs.
extern SampledWeights SampledTuning;

struct SampledStats {
  int firstMoves = 0;  // legal first moves scored
  int expanded = 0;    // of them, met with all their samples
  int positions = 0;   // positions resolved in all
  bool outOfTime = false;
};

// Searches the board in layer 0 with the settings the search started with.
// Returns {-11, -11} when there is no legal move or an abort was asked for.
// A board with a piece floating above a gap goes to the one-ply search.
Engine::Move SampledBestMove(SampledStats* stats = nullptr);
