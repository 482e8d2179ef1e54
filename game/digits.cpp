#include "game/digits.h"

#include <string>
#include <vector>

#include "imaging/glyph_table.h"

namespace quarro {

namespace {

struct Glyph {
  char character = '.';
  std::vector<std::vector<int>> rows;
};

// The score font set holds three faces of the ten digits in table order: an
// 11-glyph face (two ones), then the large face, then the small one.
std::vector<Glyph> ScoreGlyphs() {
  std::vector<Glyph> glyphs;
  std::size_t i = 0;
  while (i < GlyphTableSize && GlyphTable[i] != kFontSetScore) {
    while (i < GlyphTableSize && GlyphTable[i] != kFontSetEnd) ++i;
    ++i;
  }
  Glyph glyph;
  std::vector<int> row;
  for (i += 3; i < GlyphTableSize && GlyphTable[i] != kFontSetEnd; ++i) {
    const std::int32_t v = GlyphTable[i];
    if (v > 0) {
      row.push_back(v);
    } else if (v == 0) {
      glyph.rows.push_back(row);
      row.clear();
    } else {
      glyph.character = v == -9999 ? '0' : static_cast<char>('0' - v);
      glyphs.push_back(glyph);
      glyph = {};
    }
  }
  return glyphs;
}

const Glyph* FindDigit(char digit, DigitFace face) {
  static const std::vector<Glyph> glyphs = ScoreGlyphs();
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
    const Glyph* g = FindDigit(ch, face);
    if (!g || g->rows.empty()) continue;
    int width = 0;
    for (int run : g->rows[0]) width += run;
    for (std::size_t r = 0; r < g->rows.size(); ++r) {
      int cx = x;
      bool inkRun = false;
      for (int run : g->rows[r]) {
        if (inkRun) canvas.FillRect(cx, y + int(r), cx + run, y + int(r) + 1, ink);
        cx += run;
        inkRun = !inkRun;
      }
    }
    // Neighbouring glyphs share their blank edge column.
    x += width - 1;
  }
  return x - start;
}

}  // namespace quarro
