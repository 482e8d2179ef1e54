// A small picture and reading parameters from the bytes: reading text must
// end, stay inside the picture and give only digits and '.'.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/glyph_table.h"
#include "imaging/text_recog.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  int Small(int range) { return static_cast<int>(Byte()) % range; }
  int Signed16() { return static_cast<std::int16_t>(Byte() | (Byte() << 8)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const int fontSets[] = {kFontSetScore, kFontSetLarge, kFontSetEmpty, 0, kFontSetEnd, -9999};
  const int fontSet = fontSets[in.Small(6)];
  const int w = 1 + in.Small(64), h = 1 + in.Small(40);
  const int depth = in.Small(4) == 0 ? 8 : 24;
  const int l = in.Signed16() % 80, t = in.Signed16() % 50;
  const int r = l + in.Small(90) - 5, b = t + in.Small(50) - 5;
  const int tolerance = in.Small(60) - 5, gap = in.Small(8) - 3;
  const bool trim = in.Byte() & 1;
  MatchTolerance = in.Small(5);

  auto picture = std::make_unique<CxImage>();
  picture->Create(w, h, depth);
  for (std::uint32_t i = 0; i < picture->PaletteSize(); ++i) {
    picture->SetPaletteColor(i, {in.Byte(), in.Byte(), in.Byte(), 0});
  }
  // Two bits a pixel: black, white, near white, grey. Mostly text-like.
  const Color shades[] = {0x000000, 0xFFFFFF, 0xE6F0FF, 0x808080};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int bit = (y * w + x) * 2;
      const std::size_t byte = in.at + static_cast<std::size_t>(bit / 8);
      const int v = byte < size ? (data[byte] >> (bit % 8)) & 3 : 0;
      picture->WritePixel(x, y, shades[v]);
    }
  GameSnapshot = std::move(picture);

  TextRecog recog;
  recog.Init(0, fontSet);
  const std::string text = recog.ReadText(l, t, r, b, 0xFFFFFF, 0x000000, tolerance, gap, trim);
  for (char c : text)
    if (c != '.' && (c < '0' || c > '9')) std::abort();
  if (text.size() > static_cast<std::size_t>(w)) std::abort();
  TextRecog::ToNumber(text);
  TextRecog::ToNumber(std::string(reinterpret_cast<const char*>(data), size));
  recog.RecognizeGlyph(GameSnapshot.get(), 0xFFFFFF, 0x000000, tolerance);
  GameSnapshot.reset();
  MatchTolerance = kDefaultMatchTolerance;
  return 0;
}
