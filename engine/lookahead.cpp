#include "engine/lookahead.h"

#include <algorithm>
#include <array>
#include <cstring>

LookAheadWeights LookAheadTuning;

namespace {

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
std::int8_t Component[kCellCount];
std::int8_t Stack[kCellCount];
struct ComponentInfo {
  std::int8_t kind;
  std::uint8_t size;
  std::uint8_t attr;  // or of the members' attributes
  std::uint8_t cell;  // first member in scan order
};
ComponentInfo Components[kCellCount];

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
  // The margin covers publishing the result, and the thread losing the CPU
  // for a while on a busy machine.
  const std::int64_t margin = std::min<std::int64_t>(50, c.budgetMs / 10);
  if (static_cast<std::int64_t>(EngineTick() - c.start) + margin >= c.budgetMs) {
    c.outOfTime = true;
  }
  return c.aborted || c.outOfTime;
}

// Labels the 4-connected groups of one kind; returns how many.
int Label(const Position& p) {
  std::memset(Component, -1, sizeof Component);
  int count = 0;
  for (int pos = 0; pos < kCellCount; ++pos) {
    if (p.kind[pos] == kEmpty || Component[pos] >= 0) continue;
    const std::int8_t kind = p.kind[pos];
    ComponentInfo& info = Components[count];
    info = {kind, 0, 0, static_cast<std::uint8_t>(pos)};
    int top = 0;
    Stack[top++] = static_cast<std::int8_t>(pos);
    Component[pos] = static_cast<std::int8_t>(count);
    while (top > 0) {
      const int c = Stack[--top];
      ++info.size;
      info.attr |= p.attr[c];
      const int x = c % N;
      auto visit = [&](int n) {
        if (Component[n] < 0 && p.kind[n] == kind) {
          Component[n] = static_cast<std::int8_t>(count);
          Stack[top++] = static_cast<std::int8_t>(n);
        }
      };
      if (x > 0) visit(c - 1);
      if (c >= N) visit(c - N);
      if (x < N - 1) visit(c + 1);
      if (c < kCellCount - N) visit(c + N);
    }
    ++count;
  }
  return count;
}

void SettleColumn(Position& p, int x) {
  int write = kCellCount - N + x;
  for (int pos = write; pos >= 0; pos -= N) {
    if (p.kind[pos] == kEmpty) continue;
    if (pos != write) {
      p.kind[write] = p.kind[pos];
      p.attr[write] = p.attr[pos];
      p.kind[pos] = kEmpty;
      p.attr[pos] = 0;
    }
    write -= N;
  }
}

// Clears every group of five or more that holds a plain piece, lets the rest
// fall and repeats, as the one-ply search's evaluation does; returns the
// points in sixteenths. Leaves the final board's groups labelled.
int Resolve(Position& p, bool highScore, int* groups) {
  int points = 0;
  for (;;) {
    const int count = Label(p);
    bool cleared = false;
    std::uint16_t touched = 0;
    for (int i = 0; i < count; ++i) {
      const ComponentInfo& info = Components[i];
      if (info.size < 5 || !(info.attr & kPlain)) continue;
      cleared = true;
      points += (info.attr & kDouble) ? 2 * info.size : info.size;
      if (info.kind == kChick) points += highScore ? -500 : 500;
      for (int pos = info.cell; pos < kCellCount; ++pos) {
        if (Component[pos] != i) continue;
        p.kind[pos] = kEmpty;
        p.attr[pos] = 0;
        touched |= static_cast<std::uint16_t>(1u << (pos % N));
      }
    }
    if (!cleared) {
      *groups = count;
      return points * 16;
    }
    for (int x = 0; x < N; ++x) {
      if (!(touched & (1u << x))) continue;
      SettleColumn(p, x);
      int h = 0;
      while (h < N && p.kind[(N - 1 - h) * N + x] != kEmpty) ++h;
      p.height[x] = static_cast<std::int8_t>(h);
    }
  }
}

// The board's promise: groups that a later piece can complete, kind-6 pieces
// kept together, and room left in the columns. Reads the labels Resolve left.
int Shape(const Position& p, int groups, const LookAheadWeights& w, bool highScore) {
  int s = 0;
  int pieces = 0;
  for (int i = 0; i < groups; ++i) {
    const ComponentInfo& info = Components[i];
    pieces += info.size;
    const int size = std::min<int>(info.size, 4);
    if (info.kind == kChick) {
      if (!highScore) s += w.chick[size];
    } else {
      s += w.group[size];
    }
  }
  s -= w.piece * pieces;
  for (int x = 0; x < N; ++x) s -= w.height[p.height[x]];
  return s;
}

// Moves the stack from (x, y) onto column k; the caller checked that it fits.
void Play(Position& p, int x, int y, int k) {
  const int top = N - p.height[x];
  const int count = y - top + 1;
  int to = (N - 1 - p.height[k]) * N + k;
  for (int r = y; r >= top; --r) {
    const int from = r * N + x;
    p.kind[to] = p.kind[from];
    p.attr[to] = p.attr[from];
    p.kind[from] = kEmpty;
    p.attr[from] = 0;
    to -= N;
  }
  p.height[x] = static_cast<std::int8_t>(p.height[x] - count);
  p.height[k] = static_cast<std::int8_t>(p.height[k] + count);
}

bool Fits(const Position& p, int x, int y, int k) {
  return k != x && p.height[k] + (y - (N - p.height[x]) + 1) <= N;
}

// False when some column has a gap under a piece.
bool LoadRoot(Position& p) {
  for (int x = 0; x < N; ++x) {
    int h = 0;
    for (int y = N - 1; y >= 0; --y) {
      const Animal& a = WorkBoard[x][y][0];
      const int pos = y * N + x;
      if (!a.IsOccupied()) {
        p.kind[pos] = kEmpty;
        p.attr[pos] = 0;
        continue;
      }
      if (h != N - 1 - y) return false;
      ++h;
      p.kind[pos] = static_cast<std::int8_t>(a.kind - '0');
      p.attr[pos] = static_cast<std::uint8_t>((a.seed ? kPlain : 0) | (a.doubler ? kDouble : 0));
    }
    p.height[x] = static_cast<std::int8_t>(h);
  }
  return true;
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
  const int landing = N - 1 - Root.height[m.k];
  return {m.x + N * m.y, m.k + N * landing};
}
