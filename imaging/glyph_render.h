// Draws the glyphs of GlyphTable back into pictures: test pictures for the
// recogniser and the sample writer of the command-line test.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/cximage.h"
#include "imaging/glyph_table.h"

struct TableGlyph {
  char character = '.';
  std::vector<std::vector<std::int32_t>> rows;  // run lengths, background first
  int Width() const {
    int w = 0;
    for (std::int32_t run : rows.empty() ? std::vector<std::int32_t>{} : rows[0]) w += run;
    return w;
  }
  int Height() const { return static_cast<int>(rows.size()); }
};

// The glyphs of a font set in table order; empty for an unknown id.
inline std::vector<TableGlyph> GlyphsOf(int fontSet) {
  std::vector<TableGlyph> glyphs;
  std::size_t i = 0;
  while (i + 2 < GlyphTableSize && GlyphTable[i] != fontSet) {
    while (i < GlyphTableSize && GlyphTable[i] != kFontSetEnd) ++i;
    ++i;
  }
  if (i + 2 >= GlyphTableSize) return glyphs;
  TableGlyph glyph;
  std::vector<std::int32_t> row;
  for (i += 3; i < GlyphTableSize && GlyphTable[i] != kFontSetEnd; ++i) {
    const std::int32_t v = GlyphTable[i];
    if (v > 0) {
      row.push_back(v);
    } else if (v == 0) {
      glyph.rows.push_back(row);
      row.clear();
    } else {
      glyph.character = v == -9999  ? '0'
                        : (v >= -9) ? static_cast<char>('0' - v)
                                    : static_cast<char>(-v);
      glyphs.push_back(glyph);
      glyph = {};
    }
  }
  return glyphs;
}

// Paints the glyph's ink runs with its top-left (its leading blank column)
// at (x0, y0), y from the top; background runs are left as they are.
inline void DrawGlyph(CxImage& picture, const TableGlyph& glyph, int x0, int y0, Color ink) {
  for (int y = 0; y < glyph.Height(); ++y) {
    int x = x0;
    bool isInk = false;
    for (std::int32_t run : glyph.rows[y]) {
      if (isInk) {
        for (int k = 0; k < run; ++k)
          picture.WritePixel(x + k, picture.Height() - 1 - (y0 + y), ink);
      }
      x += run;
      isInk = !isInk;
    }
  }
}
