// The board as the reader and the engine exchange it, and the engine's cell
// record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 114 single-byte characters: cells 0..99 row by row from the top-left, then
// the status items 100..113 ("X" present, "." absent).
using BoardText = std::string;

// Empty: nothing to do. {j}, 100 <= j <= 107: click status item j.
// {from, to}: drag the piece at cell from (with everything above it) to cell to.
using MoveList = std::vector<int>;

inline constexpr int kBoardSize = 10;
inline constexpr int kCellCount = 100;
inline constexpr int kBoardTextLength = 114;
inline constexpr int kLayerCount = 2;

// Character at pos, with anything past the end of a short text read as ".".
inline char BoardTextAt(const BoardText& text, int pos) {
  return pos >= 0 && static_cast<std::size_t>(pos) < text.size() ? text[pos] : '.';
}

class Animal {
 public:
  Animal() = default;
  Animal(const Animal&) = default;
  Animal& operator=(const Animal&) = default;
  virtual ~Animal() = default;

  void Clear() { *this = Animal(); }
  bool IsOccupied() const { return kind != '.'; }
  // Clears the record, then fills it from a board character; anything that is
  // not a piece code leaves it empty.
  void Decode(char code);

  bool operator==(const Animal& other) const {
    return markA == other.markA && special == other.special && kind == other.kind &&
           markB == other.markB && doubler == other.doubler && seed == other.seed;
  }
  bool operator!=(const Animal& other) const { return !(*this == other); }

  std::uint8_t markA = 0;
  std::uint8_t special = 0;  // kind 6: its cleared group adds or costs 500
  char kind = '.';           // "0".."6", "." when empty
  std::uint8_t markB = 0;
  std::uint8_t doubler = 0;  // a group holding one scores double
  std::uint8_t seed = 0;     // only a seed starts a group count
};

// [column x][row y][layer]: layer 0 is the board as last read, layer 1 the
// scratch copy a candidate move is tried on.
extern Animal WorkBoard[kBoardSize][kBoardSize][kLayerCount];

// Pieces rest on the bottom row or on another piece: a reading with a piece
// over an empty cell was taken from something that is not a settled board (a
// page half drawn, a window over the game, colours misread) and must not be
// played. A text without cells (a panel, a portal page) passes.
bool CellsCanRest(const BoardText& text);
