/*
 * Turns a board into a flat position, plays a stack move on it, clears what that completes and
 * scores what remains. A caller loads a position once, copies it, then runs Play, Resolve and
 * Shape on the copy in that order. Resolve and Shape share the group tables below, so Shape must
 * run before another Resolve overwrites them. Column heights are kept in step with the cells
 * throughout, because Play finds its source and landing rows from them alone.
 */
#include "engine/position.h"

#include <algorithm>
#include <cstring>

namespace position {

namespace {

// Scratch of the group labelling, written by the search thread only.
std::int8_t Component[kCellCount];
// A cell is labelled before it is pushed, so it enters at most once and kCellCount entries are
// enough.
std::int8_t Stack[kCellCount];
struct ComponentInfo {
  std::int8_t kind;
  std::uint8_t size;
  std::uint8_t attr;  // or of the members' attributes
  std::uint8_t cell;  // first member in scan order
};
ComponentInfo Components[kCellCount];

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

// Walks up from the bottom row; write marks the lowest free cell and never passes pos, so no
// unread piece is overwritten. The caller updates the height.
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

}  // namespace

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
      // The attributes are or-ed together, so several doublers still double once: six pieces with
      // two doublers give 12. The kind-6 amount is added afterwards, undoubled.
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
    // Columns fall only after every group of this pass is cleared, since moving pieces earlier
    // would leave the labels pointing at the wrong cells.
    for (int x = 0; x < N; ++x) {
      if (!(touched & (1u << x))) continue;
      SettleColumn(p, x);
      int h = 0;
      while (h < N && p.kind[(N - 1 - h) * N + x] != kEmpty) ++h;
      p.height[x] = static_cast<std::int8_t>(h);
    }
  }
}

int Shape(const Position& p, int groups, const LookAheadWeights& w, bool highScore) {
  int s = 0;
  int pieces = 0;
  for (int i = 0; i < groups; ++i) {
    const ComponentInfo& info = Components[i];
    pieces += info.size;
    // A group of five or more can survive when it has no plain piece; it scores as four, the last
    // index of the weight tables.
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

// The lowest piece moves first, which keeps the stack's order. With height 3 at x, top is row 7;
// taking y = 8 moves two pieces, and onto a column of height 4 they land in rows 5 and 4.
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

namespace {

// The one reading of a board for both loads, whatever holds its animals.
template <typename AnimalAt>
bool Load(Position& p, AnimalAt animal_at) {
  for (int x = 0; x < N; ++x) {
    int h = 0;
    for (int y = N - 1; y >= 0; --y) {
      const Animal& a = animal_at(x, y);
      const int pos = y * N + x;
      if (!a.IsOccupied()) {
        p.kind[pos] = kEmpty;
        p.attr[pos] = 0;
        continue;
      }
      // h counts the pieces below this one. A piece in row 7 over an empty row 8 has h at most 1
      // where 2 is needed, so loading stops with p only partly filled.
      if (h != N - 1 - y) return false;
      ++h;
      p.kind[pos] = static_cast<std::int8_t>(a.kind - '0');
      p.attr[pos] = static_cast<std::uint8_t>((a.seed ? kPlain : 0) | (a.doubler ? kDouble : 0));
    }
    p.height[x] = static_cast<std::int8_t>(h);
  }
  return true;
}

}  // namespace

bool LoadRoot(Position& p) {
  return Load(p, [](int x, int y) -> const Animal& { return WorkBoard[x][y][0]; });
}

bool LoadText(const BoardText& text, Position& p) {
  return Load(p, [&text](int x, int y) {
    Animal a;
    a.Decode(BoardTextAt(text, y * N + x));
    return a;
  });
}

}  // namespace position
