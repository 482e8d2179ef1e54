// Writes a test picture for the ocr command: the digits given, drawn with the
// final-score font inside the black rectangle (10, 5, 89, 31) of a grey
// 120 x 40 picture.
#include <cstdio>
#include <string>

#include "imaging/analysis.h"
#include "imaging/glyph_render.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ocr_sample OUT.bmp DIGITS\n");
    return 2;
  }
  CxImage picture;
  picture.Create(120, 40, 24);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool inside = x >= 10 && x <= 89 && y >= 5 && y <= 31;
      picture.WritePixel(x, y, inside ? MakeColor(0, 0, 0) : MakeColor(90, 90, 90));
    }
  const std::vector<TableGlyph> glyphs = GlyphsOf(kFontSetScore);
  int x = 14, rendering = 0;
  for (const char digit : std::string(argv[2])) {
    // Take each rendering of the digit in turn.
    int seen = 0;
    for (const TableGlyph& g : glyphs) {
      if (g.character != digit) continue;
      if (seen++ == rendering % 3) {
        DrawGlyph(picture, g, x, 10, MakeColor(250, 245, 240));
        x += g.Width() + 1;
        break;
      }
    }
    ++rendering;
  }
  return picture.WriteBmp(argv[1]) ? 0 : 1;
}
