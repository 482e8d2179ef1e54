// A settled board as the searches keep it, and what they do to one: play a
// stack move, clear the groups it makes and let the rest fall. Shared by the
// look-ahead and the sampled search; nothing here allocates.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/board.h"
#include "engine/lookahead.h"

namespace position {

constexpr int N = kBoardSize;
constexpr int kMaxMoves = kCellCount * (kBoardSize - 1);
constexpr std::uint8_t kPlain = 1;   // may start a group
constexpr std::uint8_t kDouble = 2;  // doubles its group's points
constexpr std::int8_t kEmpty = -1;
constexpr std::int8_t kChick = 6;

// A settled board, cells row by row (pos = y * 10 + x).
struct Position {
  std::int8_t kind[kCellCount];
  std::uint8_t attr[kCellCount];
  std::int8_t height[N];
};

// Clears every group of five or more that holds a plain piece, lets the rest
// fall and repeats, as the one-ply search's evaluation does; returns the
// points in sixteenths. Leaves the final board's groups labelled for Shape.
int Resolve(Position& p, bool highScore, int* groups);

// The board's promise: groups that a later piece can complete, kind-6 pieces
// kept together, and room left in the columns. Reads the labels Resolve left.
int Shape(const Position& p, int groups, const LookAheadWeights& w, bool highScore);

// Moves the stack from (x, y) onto column k; the caller checked that it fits.
void Play(Position& p, int x, int y, int k);

inline bool Fits(const Position& p, int x, int y, int k) {
  return k != x && p.height[k] + (y - (N - p.height[x]) + 1) <= N;
}

// Drops one piece on column k; the caller checked that it has room.
inline void Drop(Position& p, int k, std::int8_t kind, std::uint8_t attr) {
  const int pos = (N - 1 - p.height[k]) * N + k;
  p.kind[pos] = kind;
  p.attr[pos] = attr;
  ++p.height[k];
}

// From the board in layer 0 of the work board, or from a board text. False
// when some column has a gap under a piece.
bool LoadRoot(Position& p);
bool LoadText(const BoardText& text, Position& p);

// The engine's move for the stack from (x, y) onto column k of root.
inline Engine::Move MoveOf(const Position& root, int x, int y, int k) {
  const int landing = N - 1 - root.height[k];
  return {x + N * y, k + N * landing};
}

// True once a search started at start has spent its budget, less a margin
// for publishing the result and for the thread losing the CPU for a while on
// a busy machine.
inline bool BudgetSpent(std::uint32_t start, std::int64_t budgetMs) {
  const std::int64_t margin = std::min<std::int64_t>(50, budgetMs / 10);
  return static_cast<std::int64_t>(EngineTick() - start) + margin >= budgetMs;
}

}  // namespace position
