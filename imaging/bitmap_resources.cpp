#include "imaging/bitmap_resources.h"

#include <optional>

namespace {
std::optional<std::span<const EmbeddedBitmap>> swapped;
}

std::span<const EmbeddedBitmap> ActiveBitmapTable() {
  return swapped ? *swapped : ProgramBitmaps();
}

std::span<const EmbeddedBitmap> UseBitmapTable(std::span<const EmbeddedBitmap> table) {
  const std::span<const EmbeddedBitmap> previous = ActiveBitmapTable();
  swapped = table;
  return previous;
}

const EmbeddedBitmap* FindBitmapResource(int id) {
  for (const EmbeddedBitmap& b : ActiveBitmapTable()) {
    if (b.id == id) return &b;
  }
  return nullptr;
}
