#include "engine/board.h"

#include <array>

Animal WorkBoard[kBoardSize][kBoardSize][kLayerCount];

namespace {

struct CodeEntry {
  char kind;  // '.' for characters that are no piece code
  std::uint8_t seed, doubler, markA, markB, special;
};

// The 31 piece codes in the order of the general character table ("0".."9",
// then "a".."u").
constexpr CodeEntry kCodes[31] = {
    {'0', 1, 0, 0, 0, 0}, {'1', 1, 0, 0, 0, 0}, {'2', 1, 0, 0, 0, 0}, {'3', 1, 0, 0, 0, 0},
    {'4', 1, 0, 0, 0, 0}, {'5', 1, 0, 0, 0, 0}, {'6', 1, 0, 0, 0, 1}, {'4', 0, 1, 0, 1, 0},
    {'4', 0, 1, 0, 1, 0}, {'1', 1, 0, 0, 0, 0}, {'2', 1, 0, 0, 0, 0}, {'1', 0, 1, 0, 1, 0},
    {'4', 1, 0, 0, 0, 0}, {'3', 1, 0, 0, 0, 0}, {'2', 1, 0, 0, 0, 0}, {'5', 1, 0, 0, 0, 0},
    {'1', 1, 0, 0, 0, 0}, {'5', 0, 1, 0, 1, 0}, {'5', 0, 1, 0, 1, 0}, {'5', 0, 1, 1, 0, 0},
    {'0', 0, 1, 0, 1, 0}, {'3', 0, 1, 0, 1, 0}, {'3', 0, 1, 0, 1, 0}, {'2', 0, 1, 0, 1, 0},
    {'2', 0, 1, 0, 1, 0}, {'2', 0, 1, 0, 1, 0}, {'2', 0, 1, 1, 0, 0}, {'1', 0, 1, 1, 0, 0},
    {'4', 0, 1, 1, 0, 0}, {'3', 0, 1, 1, 0, 0}, {'0', 0, 1, 1, 0, 0},
};

// Indexed by the byte as unsigned, so every possible character, including
// the high half, lands inside the table.
constexpr std::array<CodeEntry, 256> BuildTable() {
  std::array<CodeEntry, 256> table{};
  for (auto& e : table) e = {'.', 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) table['0' + i] = kCodes[i];
  for (int i = 0; i < 21; ++i) table['a' + i] = kCodes[10 + i];
  return table;
}

constexpr std::array<CodeEntry, 256> kCodeTable = BuildTable();

}  // namespace

void Animal::Decode(char code) {
  Clear();
  const CodeEntry& e = kCodeTable[static_cast<unsigned char>(code)];
  if (e.kind == '.') return;
  kind = e.kind;
  seed = e.seed;
  doubler = e.doubler;
  markA = e.markA;
  markB = e.markB;
  special = e.special;
}

bool CellsCanRest(const BoardText& text) {
  for (int row = 0; row + 1 < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const bool piece = BoardTextAt(text, row * kBoardSize + col) != '.';
      const bool emptyBelow = BoardTextAt(text, (row + 1) * kBoardSize + col) == '.';
      if (piece && emptyBelow) return false;
    }
  }
  return true;
}
