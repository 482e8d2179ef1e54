#include "imaging/text_recog.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "imaging/glyph_table.h"

namespace {

struct FontSetView {
  std::size_t firstGlyph = 0;
  std::size_t end = 0;  // index of its kFontSetEnd
  int maxRunDiff = 0;
  int maxRowDiff = 0;
};

// Walks the table set by set, so an id is only ever taken from a set's head
// and a missing id ends at the table's end.
bool FindFontSet(int id, FontSetView* view) {
  std::size_t i = 0;
  while (i + 2 < GlyphTableSize) {
    std::size_t end = i + 3;
    while (end < GlyphTableSize && GlyphTable[end] != kFontSetEnd) ++end;
    if (GlyphTable[i] == id) {
      *view = {i + 3, end, GlyphTable[i + 1], GlyphTable[i + 2]};
      return true;
    }
    i = end + 1;
  }
  return false;
}

char CharacterOf(std::int32_t endCode) {
  if (endCode == -9999) return '0';
  if (endCode >= -9 && endCode <= -1) return static_cast<char>('0' - endCode);
  return static_cast<char>(-endCode);
}

bool ColumnHolds(const CxImage& picture, int x, int height, Color a) {
  const std::uint8_t want[3] = {BlueOf(a), GreenOf(a), RedOf(a)};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = picture.RowFromTop(y) + 3 * x;
    if (p[0] == want[0] && p[1] == want[1] && p[2] == want[2]) return true;
  }
  return false;
}

// Columns and rows of the filtered picture that a scan may look at.
bool ScanBounds(const CxImage* filtered, int l, int t, int r, int b, int* width, int* height) {
  if (filtered == nullptr || !filtered->IsValid() || filtered->IsPaletted()) return false;
  *width = static_cast<int>(std::min<std::int64_t>(std::int64_t{r} - l + 1, filtered->Width()));
  *height = static_cast<int>(std::min<std::int64_t>(std::int64_t{b} - t + 1, filtered->Height()));
  return *width > 0 && *height > 0;
}

}  // namespace

TextRecog::TextRecog() = default;
TextRecog::~TextRecog() = default;

void TextRecog::Init(WindowHandle window, int fontSet) {
  window_ = window;
  fontSet_ = fontSet;
}

int TextRecog::FindGlyphStart(const CxImage* filtered, int l, int t, int r, int b, int x,
                              Color a) const {
  int width = 0, height = 0;
  if (!ScanBounds(filtered, l, t, r, b, &width, &height)) return -1;
  bool seenBlank = false;
  for (int col = std::max(x, 0); col < width; ++col) {
    const bool ink = ColumnHolds(*filtered, col, height, a);
    if (!ink) {
      seenBlank = true;
    } else if (seenBlank) {
      return col - 1;
    }
  }
  return -1;
}

int TextRecog::FindGlyphEnd(const CxImage* filtered, int l, int t, int r, int b, int x,
                            Color a) const {
  int width = 0, height = 0;
  if (!ScanBounds(filtered, l, t, r, b, &width, &height)) return -1;
  for (int col = std::max(x, 0); col < width; ++col) {
    if (!ColumnHolds(*filtered, col, height, a)) return col;
  }
  return -1;
}

std::vector<std::int32_t> TextRecog::Signature(const CxImage& picture, Color background) {
  std::vector<std::int32_t> signature;
  const std::uint8_t bg[3] = {BlueOf(background), GreenOf(background), RedOf(background)};
  for (int y = 0; y < picture.Height(); ++y) {
    bool previous = false;
    std::int32_t run = 0;
    for (int x = 0; x < picture.Width(); ++x) {
      const RgbQuad q = picture.ReadPixel(x, picture.Height() - 1 - y);
      const bool isBackground = q.blue == bg[0] && q.green == bg[1] && q.red == bg[2];
      if (x > 0 && isBackground != previous) {
        signature.push_back(run);
        run = 0;
      }
      previous = isBackground;
      ++run;
    }
    if (run > 0) signature.push_back(run);
    signature.push_back(0);
  }
  signature.push_back(-1);
  return signature;
}

char TextRecog::RecognizeGlyph(const CxImage* glyph, Color a, Color background,
                               int tolerance) const {
  Bitmap filtered;
  if (!FilterTwoColors(glyph, a, background, &filtered, tolerance)) return '.';
  const std::vector<std::int32_t> sig = Signature(*filtered, background);
  filtered.reset();

  FontSetView set;
  if (!FindFontSet(fontSet_, &set)) return '.';
  const std::int32_t* table = GlyphTable;
  std::size_t g = 0, d = set.firstGlyph;
  int runDiffs = 0, rowDiffs = 0;
  auto restart = [&] {
    g = 0;
    runDiffs = 0;
    rowDiffs = 0;
  };
  while (d < set.end) {
    if (sig[g] < 0 && table[d] < 0) {
      if (runDiffs <= set.maxRunDiff && rowDiffs <= set.maxRowDiff) return CharacterOf(table[d]);
      ++d;
      restart();
      continue;
    }
    if (table[d] < 0) {  // the table glyph has fewer rows
      ++d;
      restart();
      continue;
    }
    if (sig[g] < 0) {  // the table glyph has more rows: skip the rest of it
      while (d < set.end && table[d] >= 0) ++d;
      ++d;
      restart();
      continue;
    }
    if (sig[g] == 0 && table[d] != 0) {
      ++rowDiffs;
      while (d < set.end && table[d] > 0) ++d;
      if (d >= set.end) break;
    } else if (table[d] == 0 && sig[g] != 0) {
      ++rowDiffs;
      while (sig[g] > 0) ++g;
    }
    if (std::abs(sig[g] - table[d]) > 1) ++runDiffs;
    ++g;
    ++d;
  }
  return '.';
}

std::string TextRecog::ReadText(int l, int t, int r, int b, Color a, Color background,
                                int tolerance, int gap, bool trim) {
  Bitmap capture;
  CaptureRegion(window_, l, t, r, b, &capture, false);
  // Each glyph is captured again from the window, not cut from this capture.
  const GlyphSource again = [](const void* from, int gl, int gt, int gr, int gb, Bitmap* glyph) {
    CaptureRegion(*static_cast<const WindowHandle*>(from), gl, gt, gr, gb, glyph, false);
  };
  return Read(capture.get(), l, t, r, b, a, background, tolerance, gap, trim, again, &window_);
}

std::string TextRecog::ReadPicture(const CxImage& picture, Color a, Color background, int tolerance,
                                   int gap, bool trim) {
  const GlyphSource cut = [](const void* from, int gl, int gt, int gr, int gb, Bitmap* glyph) {
    *glyph = CopyRegion(*static_cast<const CxImage*>(from), gl, gt, std::int64_t{gr} - gl + 1,
                        std::int64_t{gb} - gt + 1);
  };
  return Read(&picture, 0, 0, picture.Width() - 1, picture.Height() - 1, a, background, tolerance,
              gap, trim, cut, &picture);
}

std::string TextRecog::Read(const CxImage* picture, int l, int t, int r, int b, Color a,
                            Color background, int tolerance, int gap, bool trim, GlyphSource source,
                            const void* from) {
  std::string text;
  Bitmap filtered;
  FilterTwoColors(picture, a, background, &filtered, tolerance);
  if (!filtered) return text;
  // A negative gap could step back onto the same glyph for ever.
  gap = std::max(gap, 0);
  int x = 0;
  for (;;) {
    const int s = FindGlyphStart(filtered.get(), l, t, r, b, x, a);
    if (s == -1) break;
    const int e = FindGlyphEnd(filtered.get(), l, t, r, b, s + 1, a);
    if (e == -1) break;
    int top = t, bottom = b;
    if (trim) {
      Point first, last;
      const int rows = static_cast<int>(std::int64_t{b} - t);
      if (FindColorPixel(filtered.get(), a, &first, s, 0, e, rows, 1, 0, false) &&
          FindColorPixel(filtered.get(), a, &last, s, 0, e, rows, 1, 1, false)) {
        top = t + first.y;
        bottom = t + last.y;
      }
    }
    Bitmap glyph;
    source(from, l + s, top, l + e, bottom, &glyph);
    text.push_back(RecognizeGlyph(glyph.get(), a, background, tolerance));
    // Every step must move right, or a reading could never end.
    const int next = e - 1 + gap;
    if (next <= x) break;
    x = next;
  }
  return text;
}

int TextRecog::ToNumber(const std::string& text) {
  std::int64_t value = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') value = std::min<std::int64_t>(value * 10 + (c - '0'), INT_MAX);
  }
  if (!text.empty() && text[0] == '-') value = -value;
  return static_cast<int>(value);
}
