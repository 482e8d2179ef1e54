// The program's bitmap resources: every res/bitmaps/<id>.bmp, compiled in.
#pragma once

#include <cstddef>
#include <span>

struct EmbeddedBitmap {
  int id;
  const unsigned char* data;
  std::size_t size;
};

// The table built from res/bitmaps, sorted by id.
std::span<const EmbeddedBitmap> ProgramBitmaps();

// The table that LoadBitmapResource reads; ProgramBitmaps() unless a test
// swapped in its own. Returns the previous table.
std::span<const EmbeddedBitmap> UseBitmapTable(std::span<const EmbeddedBitmap> table);
std::span<const EmbeddedBitmap> ActiveBitmapTable();

// The raw .bmp file of resource id, or null when there is none.
const EmbeddedBitmap* FindBitmapResource(int id);
