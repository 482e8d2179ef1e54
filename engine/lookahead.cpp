#include "engine/lookahead.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/position.h"

LookAheadWeights LookAheadTuning;

namespace {

using namespace position;

struct Candidate {
  std::int16_t x, y, k;
  std::int32_t value;   // points and shape after this move alone
  std::int32_t shape;   // the shape part of value
  std::int32_t points;  // points it clears, in sixteenths
  std::int32_t total;   // value with the second ply's gain
};

// All of the search's scratch is fixed storage: nothing is allocated per
// position. Written by the search thread only.
Position Root;
Candidate Candidates[kMaxMoves];
int Order[kMaxMoves];

struct Context {
  const LookAheadWeights* w;
  bool highScore;
  std::uint32_t start;
  std::int64_t budgetMs;
  int positions;
  bool outOfTime;
  bool aborted;
};

bool Stop(Context& c) {
  if (SearchAbort.load(std::memory_order_relaxed)) c.aborted = true;
  if (BudgetSpent(c.start, c.budgetMs)) c.outOfTime = true;
  return c.aborted || c.outOfTime;
}

// Points, shape and clear bonus of the position after one move from `from`.
// The warning lamp (status 111) is not read: charging a move that leaves the
// top row taken while it is lit, as the one-ply search does, made fewer
// tokens per hour over 200 seeded games (2954 against 3014).
int ScoreMove(const Position& from, int x, int y, int k, Context& c, Position& scratch, int* points,
              int* shape) {
  scratch = from;
  Play(scratch, x, y, k);
  int groups = 0;
  *points = Resolve(scratch, c.highScore, &groups);
  *shape = Shape(scratch, groups, *c.w, c.highScore);
  ++c.positions;
  return *points + *shape + (*points > 0 ? c.w->clearBonus : 0);
}

}  // namespace

Engine::Move LookAheadBestMove(LookAheadStats* stats) {
  const Engine::Move none{-11, -11};
  Context c{&LookAheadTuning,
            ActiveHighScoreMode(),
            EngineTick(),
            static_cast<std::int64_t>(ActiveThinkSpeed()) * 1000,
            0,
            false,
            false};
  // No budget, or a board caught while pieces fall: the one-ply search knows
  // how to answer those.
  if (c.budgetMs <= 0 || !LoadRoot(Root)) return Engine::FindBestMove();
  const LookAheadWeights& w = *c.w;

  Position first, second;
  int n = 0;
  for (int y = 0; y < N && !c.aborted && !c.outOfTime; ++y) {
    for (int x = 0; x < N; ++x) {
      if (Root.kind[y * N + x] == kEmpty || Stop(c)) continue;
      for (int k = 0; k < N; ++k) {
        if (!Fits(Root, x, y, k)) continue;
        Candidate& m = Candidates[n];
        m.x = static_cast<std::int16_t>(x);
        m.y = static_cast<std::int16_t>(y);
        m.k = static_cast<std::int16_t>(k);
        m.value = ScoreMove(Root, x, y, k, c, first, &m.points, &m.shape);
        m.total = m.value;
        Order[n] = n;
        ++n;
      }
    }
  }
  if (c.aborted || n == 0) return none;

  // The most promising first moves look one move further, best first, so
  // that a budget running out leaves the best of them looked at.
  // Ties in scan order; std::sort, unlike a stable sort, needs no buffer.
  std::sort(Order, Order + n, [](int a, int b) {
    return Candidates[a].value != Candidates[b].value ? Candidates[a].value > Candidates[b].value
                                                      : a < b;
  });
  const int width = std::min(n, std::max(0, w.width));
  int expanded = 0;
  for (int i = 0; i < width && !c.outOfTime; ++i) {
    Candidate& m = Candidates[Order[i]];
    first = Root;
    Play(first, m.x, m.y, m.k);
    int groups = 0;
    Resolve(first, c.highScore, &groups);
    int best = 0;
    bool any = false;
    for (int y = 0; y < N && !c.aborted && !c.outOfTime; ++y) {
      for (int x = 0; x < N; ++x) {
        if (first.kind[y * N + x] == kEmpty || Stop(c)) continue;
        for (int k = 0; k < N; ++k) {
          if (!Fits(first, x, y, k)) continue;
          int p2 = 0, s2 = 0;
          const int v = ScoreMove(first, x, y, k, c, second, &p2, &s2);
          if (!any || v > best) best = v;
          any = true;
        }
      }
    }
    if (c.aborted) return none;
    if (c.outOfTime) break;
    if (any) m.total = m.value + w.secondPly * std::max(0, best - m.shape) / 16;
    ++expanded;
  }

  // Ties go to the move found first in the scan, so the answer never depends
  // on the sort.
  int bestIndex = 0;
  for (int i = 1; i < n; ++i) {
    if (Candidates[i].total > Candidates[bestIndex].total) bestIndex = i;
  }
  if (stats != nullptr) *stats = {n, expanded, c.positions, c.outOfTime};
  const Candidate& m = Candidates[bestIndex];
  return MoveOf(Root, m.x, m.y, m.k);
}
