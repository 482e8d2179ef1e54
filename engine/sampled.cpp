#include "engine/sampled.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/arrivals.h"
#include "engine/lookahead.h"
#include "engine/position.h"

SampledWeights SampledTuning;

namespace {

using namespace position;

constexpr int kMaxSamples = 64;
constexpr int kMaxReplyWidth = 16;

struct Candidate {
  std::int16_t x, y, k;
  bool cleared;
  std::int32_t points;  // what it clears, with the clear bonus
  std::int32_t value;   // points and shape of the board it leaves
  std::int32_t total;   // points with the sampled future
};

struct Reply {
  std::int16_t x, y, k;
  std::int32_t value;
  std::int32_t shape;
};

// Fixed storage, written by the search thread only: nothing is allocated
// per position.
Position Root;
Candidate Candidates[kMaxMoves];
int Order[kMaxMoves];

struct Context {
  const LookAheadWeights* w;
  const SampledWeights* s;
  const ArrivalTable* arrivals;
  int moveNumber;
  bool highScore;
  std::uint32_t start;
  std::int64_t budgetMs;
  int positions;
  bool outOfTime;
  bool aborted;
};

bool Stop(Context& c) {
  if (SearchAbort.load(std::memory_order_relaxed)) c.aborted = true;
  if (BudgetSpent(c.start, c.budgetMs) || c.positions >= c.s->maxPositions) c.outOfTime = true;
  return c.aborted || c.outOfTime;
}

int ScoreMove(const Position& from, int x, int y, int k, Context& c, Position& scratch,
              int* shape) {
  scratch = from;
  Play(scratch, x, y, k);
  int groups = 0;
  const int points = Resolve(scratch, c.highScore, &groups);
  *shape = Shape(scratch, groups, *c.w, c.highScore);
  ++c.positions;
  return points + *shape + (points > 0 ? c.w->clearBonus : 0);
}

// The best value of one more move on p; false when none is legal.
bool BestMove(const Position& p, Context& c, int* best) {
  Position scratch;
  bool any = false;
  for (int y = 0; y < N && !c.aborted && !c.outOfTime; ++y) {
    for (int x = 0; x < N; ++x) {
      if (p.kind[y * N + x] == kEmpty || Stop(c)) continue;
      for (int k = 0; k < N; ++k) {
        if (!Fits(p, x, y, k)) continue;
        int shape = 0;
        const int v = ScoreMove(p, x, y, k, c, scratch, &shape);
        if (!any || v > *best) *best = v;
        any = true;
      }
    }
  }
  return any;
}

// SplitMix64: the same samples for the same board on every machine.
std::uint64_t Mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t Hash(const Position& p) {
  std::uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < kCellCount; ++i) {
    h = (h ^ static_cast<std::uint8_t>(p.kind[i] * 4 + p.attr[i])) * 1099511628211ull;
  }
  return h;
}

// Evenly spread quantiles: sample s of n takes the s-th of n equal slices of
// [0, 1) under a shuffle of its own per stream, a random point inside it.
struct Strata {
  std::uint32_t stride, offset;
  float jitter;
  float At(int s, int n) const {
    const std::uint32_t slot = (static_cast<std::uint32_t>(s) * stride + offset) % n;
    return (static_cast<float>(slot) + jitter) / static_cast<float>(n);
  }
};

Strata NewStrata(std::uint64_t& state, int n) {
  Strata st;
  // A stride with no factor in common with n visits every slice once.
  do {
    st.stride = static_cast<std::uint32_t>(Mix(state) % n) | 1u;
  } while (n > 1 && std::gcd(st.stride, static_cast<std::uint32_t>(n)) != 1);
  st.offset = static_cast<std::uint32_t>(Mix(state) % n);
  st.jitter = static_cast<float>(Mix(state) >> 40) / static_cast<float>(1ull << 24);
  return st;
}

// One piece's three draws, and the bounce's.
struct PieceStrata {
  Strata column, bounce, kind, mark;
};
PieceStrata Pieces[ArrivalTable::kMaxCount];

// Drops a sampled set of new pieces; false when one finds no room after its
// bounce (the game is over).
bool Arrive(Position& p, const Context& c, bool cleared, int s, int n, const Strata& count) {
  const ArrivalTable& t = *c.arrivals;
  const int pieces = t.CountAt(c.moveNumber, cleared, count.At(s, n));
  for (int j = 0; j < pieces; ++j) {
    const PieceStrata& st = Pieces[j];
    int col = t.ColumnAt(st.column.At(s, n));
    if (p.height[col] >= N) col = t.ColumnAt(st.bounce.At(s, n));
    if (p.height[col] >= N) return false;
    const std::int8_t kind = static_cast<std::int8_t>(t.KindAt(st.kind.At(s, n)));
    const bool marked = st.mark.At(s, n) < t.marked;
    Drop(p, col, kind, marked ? kDouble : kPlain);
  }
  return true;
}

// The mean over the samples of what the board after candidate m promises:
// points the arrivals clear, then the best reply, the best few of them with
// part of the move after.
bool SampledFuture(const Candidate& m, int index, Context& c, std::int64_t* mean) {
  const SampledWeights& sw = *c.s;
  const int n = std::clamp(sw.samples, 1, kMaxSamples);
  const int replyWidth = std::clamp(sw.replyWidth, 0, kMaxReplyWidth);
  Position after = Root;
  Play(after, m.x, m.y, m.k);
  int groups = 0;
  Resolve(after, c.highScore, &groups);

  // Fresh samples for every board: reusing one set skews every candidate
  // the same way.
  std::uint64_t state = Hash(after) ^ (static_cast<std::uint64_t>(index) * 0xD1B54A32D192ED03ull);
  const Strata count = NewStrata(state, n);
  for (PieceStrata& st : Pieces) {
    st = {NewStrata(state, n), NewStrata(state, n), NewStrata(state, n), NewStrata(state, n)};
  }

  std::int64_t sum = 0;
  Position board, reply, scratch;
  Reply top[kMaxReplyWidth];
  for (int s = 0; s < n; ++s) {
    board = after;
    if (!Arrive(board, c, m.cleared, s, n, count)) {
      sum -= sw.gameOver;
      continue;
    }
    int arrivalGroups = 0;
    const int arrived = Resolve(board, c.highScore, &arrivalGroups);
    ++c.positions;
    if (sw.lamp != 0 && *std::max_element(board.height, board.height + N) >= N) sum -= sw.lamp;

    int kept = 0;
    int best = 0;
    bool any = false;
    for (int y = 0; y < N && !c.aborted && !c.outOfTime; ++y) {
      for (int x = 0; x < N; ++x) {
        if (board.kind[y * N + x] == kEmpty || Stop(c)) continue;
        for (int k = 0; k < N; ++k) {
          if (!Fits(board, x, y, k)) continue;
          int shape = 0;
          const int v = ScoreMove(board, x, y, k, c, scratch, &shape);
          if (!any || v > best) best = v;
          any = true;
          // The best few so far, best first, ties in scan order.
          if (kept < replyWidth || (replyWidth > 0 && v > top[kept - 1].value)) {
            int at = kept < replyWidth ? kept++ : kept - 1;
            while (at > 0 && top[at - 1].value < v) {
              top[at] = top[at - 1];
              --at;
            }
            top[at] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                       static_cast<std::int16_t>(k), v, shape};
          }
        }
      }
    }
    if (c.aborted || c.outOfTime) return false;
    if (!any) {
      sum += arrived - sw.gameOver;
      continue;
    }
    for (int i = 0; i < kept; ++i) {
      reply = board;
      Play(reply, top[i].x, top[i].y, top[i].k);
      int g = 0;
      Resolve(reply, c.highScore, &g);
      int third = 0;
      if (!BestMove(reply, c, &third)) continue;
      if (c.aborted || c.outOfTime) return false;
      best = std::max(best, top[i].value + sw.thirdPly * std::max(0, third - top[i].shape) / 16);
    }
    sum += arrived + best;
  }
  *mean = sum / n;
  return true;
}

}  // namespace

Engine::Move SampledBestMove(SampledStats* stats) {
  const Engine::Move none{-11, -11};
  Context c{&SampledTuning.board,
            &SampledTuning,
            &ActiveArrivals(),
            ActiveMoveNumber(),
            ActiveHighScoreMode(),
            EngineTick(),
            static_cast<std::int64_t>(ActiveThinkSpeed()) * 1000,
            0,
            false,
            false};
  if (c.budgetMs <= 0 || !LoadRoot(Root)) return Engine::FindBestMove();
  const LookAheadWeights& w = *c.w;

  Position first;
  int n = 0;
  for (int y = 0; y < N && !c.aborted && !c.outOfTime; ++y) {
    for (int x = 0; x < N; ++x) {
      if (Root.kind[y * N + x] == kEmpty || Stop(c)) continue;
      for (int k = 0; k < N; ++k) {
        if (!Fits(Root, x, y, k)) continue;
        Candidate& m = Candidates[n];
        first = Root;
        Play(first, x, y, k);
        int groups = 0;
        const int points = Resolve(first, c.highScore, &groups);
        ++c.positions;
        m = {static_cast<std::int16_t>(x),
             static_cast<std::int16_t>(y),
             static_cast<std::int16_t>(k),
             points > 0,
             points + (points > 0 ? w.clearBonus : 0),
             0,
             0};
        m.value = m.points + Shape(first, groups, w, c.highScore);
        Order[n] = n;
        ++n;
      }
    }
  }
  if (c.aborted || n == 0) return none;

  // Best first, so that a budget running out leaves the best of them
  // sampled; ties in scan order.
  std::sort(Order, Order + n, [](int a, int b) {
    return Candidates[a].value != Candidates[b].value ? Candidates[a].value > Candidates[b].value
                                                      : a < b;
  });
  const int width = std::min(n, std::max(0, c.s->width));
  int expanded = 0;
  for (int i = 0; i < width && !c.outOfTime; ++i) {
    Candidate& m = Candidates[Order[i]];
    std::int64_t future = 0;
    if (!SampledFuture(m, Order[i], c, &future)) break;
    m.total = m.points + static_cast<std::int32_t>(c.s->future * future / 16);
    ++expanded;
  }
  if (c.aborted) return none;

  // Among the moves that met their samples; with none, by the board each
  // leaves. Ties go to the move found first in the scan.
  int bestIndex = -1;
  for (int i = 0; i < expanded; ++i) {
    const int at = Order[i];
    if (bestIndex < 0 || Candidates[at].total > Candidates[bestIndex].total ||
        (Candidates[at].total == Candidates[bestIndex].total && at < bestIndex)) {
      bestIndex = at;
    }
  }
  if (bestIndex < 0) {
    bestIndex = 0;
    for (int i = 1; i < n; ++i) {
      if (Candidates[i].value > Candidates[bestIndex].value) bestIndex = i;
    }
  }
  if (stats != nullptr) *stats = {n, expanded, c.positions, c.outOfTime};
  const Candidate& m = Candidates[bestIndex];
  return MoveOf(Root, m.x, m.y, m.k);
}
