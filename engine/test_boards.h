// Helpers shared by the engine tests.
#pragma once

#include <initializer_list>
#include <string>

#include "engine/board.h"

// A board text from rows aligned to the bottom: the last row given is row 9.
// Short rows are padded with "."; status items are ".".
inline BoardText Rows(std::initializer_list<const char*> rows) {
  BoardText text(kBoardTextLength, '.');
  int y = kBoardSize - static_cast<int>(rows.size());
  for (const char* row : rows) {
    for (int x = 0; x < kBoardSize && row[x] != '\0'; ++x) text[y * kBoardSize + x] = row[x];
    ++y;
  }
  return text;
}

inline BoardText WithStatus(BoardText text, std::initializer_list<int> positions) {
  for (int p : positions) text[p] = 'X';
  return text;
}

// Board text position of cell (x, y).
constexpr int Cell(int x, int y) { return y * kBoardSize + x; }
