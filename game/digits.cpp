#include "game/digits.h"

#include <string>
#include <vector>

#include "imaging/glyph_render.h"

namespace quarro {

namespace {

// The score font set holds three faces of the ten digits in table order: an
// 11-glyph face (two ones), then the large face, then the small one.
const TableGlyph* FindDigit(char digit, DigitFace face) {
  static const std::vector<TableGlyph> glyphs = GlyphsOf(kFontSetScore);
  const std::size_t first = face == DigitFace::Large ? 11 : 21;
  for (std::size_t g = first; g < glyphs.size() && g < first + 10; ++g) {
    if (glyphs[g].character == digit) return &glyphs[g];
  }
  return nullptr;
}

}  // namespace

int DrawNumber(Canvas& canvas, int x, int y, int value, DigitFace face, Color ink) {
  const int start = x;
  for (char ch : std::to_string(value < 0 ? 0 : value)) {
    const TableGlyph* g = FindDigit(ch, face);
    if (!g || g->rows.empty()) continue;
    for (int r = 0; r < g->Height(); ++r) {
      int cx = x;
      bool inkRun = false;
      for (std::int32_t run : g->rows[r]) {
        if (inkRun) canvas.FillRect(cx, y + r, cx + run, y + r + 1, ink);
        cx += run;
        inkRun = !inkRun;
      }
    }
    // Neighbouring glyphs share their blank edge column.
    x += g->Width() - 1;
  }
  return x - start;
}

}  // namespace quarro
