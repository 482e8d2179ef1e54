// The look-ahead search: every stack move scored on the board it leaves
// (points now plus the board's shape), then a second ply at reduced weight for
// the most promising ones. It sees only the board in layer 0, as the one-ply
// search does, and uses at most the think-time budget.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Weights in sixteenths of a point, so that scores stay whole numbers and the
// same board always gives the same move.
struct LookAheadWeights {
  // A group of 2, 3 or 4 pieces of one plain-able kind, per group.
  std::int32_t group[5] = {0, 0, 8, 40, 96};
  // Kind-6 pieces: per group of 1, 2, 3 or 4 (five clear for the bonus).
  std::int32_t chick[5] = {0, 64, 320, 1200, 3200};
  // Per column, by its height (index 0..10).
  std::int32_t height[11] = {0, 0, 0, 0, 0, 0, 0, 16, 64, 192, 1600};
  std::int32_t piece = 8;        // per piece on the board
  std::int32_t clearBonus = 64;  // a move that clears something
  std::int32_t secondPly = 8;    // the next move's gain, in sixteenths
  std::int32_t width = 24;       // first moves that get a second ply
};

// Process-wide, read by the search thread; change it only while no search runs.
extern LookAheadWeights LookAheadTuning;

struct LookAheadStats {
  int firstMoves = 0;  // legal first moves scored
  int expanded = 0;    // of them, given a second ply
  int positions = 0;   // positions resolved in all
  bool outOfTime = false;
};

// Searches the board in layer 0 with the settings the search started with.
// Returns {-11, -11} when there is no legal move or an abort was asked for.
// A board with a piece floating above a gap goes to the one-ply search.
Engine::Move LookAheadBestMove(LookAheadStats* stats = nullptr);
