#include "imaging/text_recog.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "imaging/glyph_render.h"
#include "imaging/glyph_table.h"
#include "imaging/imaging_test_util.h"
#include "imaging/test_desktop.h"

namespace {

constexpr Color kWhite = MakeColor(255, 255, 255);
constexpr Color kBlack = MakeColor(0, 0, 0);
constexpr WindowHandle kGame = 42;

class TextRecogTest : public testing::Test {
 protected:
  void SetUp() override { recog.Init(kGame, kFontSetScore); }
  TestDesktop desktop;
  ImagingStateGuard state;
  TextRecog recog;
  const std::vector<TableGlyph> glyphs = GlyphsOf(kFontSetScore);

  // The final-score reading of the whole snapshot.
  std::string ReadAll() {
    return recog.ReadText(0, 0, GameSnapshot->Width() - 1, GameSnapshot->Height() - 1, kWhite,
                          kBlack, 25, 1, true);
  }
  // Glyphs by table number (1-based, as in the table) drawn from (x, y), one
  // shared blank column between neighbours plus extra columns.
  Bitmap Line(const std::vector<int>& numbers, int x, int y, int extra = 0, int w = 80,
              int h = 27) {
    Bitmap pic = Filled(w, h, kBlack);
    for (int n : numbers) {
      DrawGlyph(*pic, glyphs[n - 1], x, y, kWhite);
      x += glyphs[n - 1].Width() - 1 + extra;
    }
    return pic;
  }
  // A glyph picture cut exactly: its rows, its blank columns.
  char Recognize(const TableGlyph& glyph, int fontSet) {
    Bitmap pic = Filled(glyph.Width(), glyph.Height(), kBlack);
    DrawGlyph(*pic, glyph, 0, 0, kWhite);
    TextRecog r;
    r.Init(kGame, fontSet);
    return r.RecognizeGlyph(pic.get(), kWhite, kBlack, 25);
  }
};

TEST_F(TextRecogTest, TableHoldsTheFontSetsInOrder) {
  // The characters of font set 2001 in table order, three renderings.
  std::string chars;
  for (const TableGlyph& g : glyphs) chars += g.character;
  EXPECT_EQ(chars,
            "71053862491"
            "1603285479"
            "2635719804");
  EXPECT_EQ(GlyphTable[0], 2001);
  EXPECT_EQ(GlyphTable[1], 6);
  EXPECT_EQ(GlyphTable[2], 0);
  // Every row of a glyph spans the glyph's width and is blank at both ends.
  for (int set : {kFontSetScore, kFontSetLarge}) {
    for (const TableGlyph& g : GlyphsOf(set)) {
      for (const auto& row : g.rows) {
        int sum = 0;
        for (std::int32_t run : row) sum += run;
        EXPECT_EQ(sum, g.Width()) << set << " '" << g.character << "'";
        EXPECT_EQ(row.size() % 2, 1u) << set << " '" << g.character << "'";
      }
    }
  }
  const std::vector<TableGlyph> large = GlyphsOf(kFontSetLarge);
  EXPECT_EQ(large.size(), 11u);
  for (const TableGlyph& g : large) {
    EXPECT_GE(g.Height(), 18);
    EXPECT_LE(g.Height(), 20);
  }
  EXPECT_TRUE(GlyphsOf(kFontSetEmpty).empty());
  EXPECT_EQ(GlyphTable[GlyphTableSize - 4], kFontSetEmpty);
  EXPECT_EQ(GlyphTable[GlyphTableSize - 1], kFontSetEnd);
}

TEST_F(TextRecogTest, EveryGlyphReadsAsItsOwnCharacter) {
  for (int set : {kFontSetScore, kFontSetLarge}) {
    for (const TableGlyph& g : GlyphsOf(set)) {
      EXPECT_EQ(Recognize(g, set), g.character) << "font set " << set;
    }
  }
}

TEST_F(TextRecogTest, FontSetsWithoutTheGlyphReadUnknown) {
  for (int set : {kFontSetEmpty, 0, -1, 1999, kFontSetEnd, 6, 2004, INT_MAX}) {
    EXPECT_EQ(Recognize(glyphs[0], set), '.') << set;
  }
  // The large set does not know the small digits, nor the reverse.
  EXPECT_EQ(Recognize(glyphs[0], kFontSetLarge), '.');
  EXPECT_EQ(Recognize(GlyphsOf(kFontSetLarge)[0], kFontSetScore), '.');
}

TEST_F(TextRecogTest, RunSlackAndRowCount) {
  // Glyph 1 is '7', 13 rows of three runs, 9 wide. Moving a row's ink two
  // columns right puts two of its runs off by 2; widening the ink by 2 and
  // narrowing both background runs by 1 puts one run off by 2.
  using Rows = std::vector<std::pair<int, std::vector<std::int32_t>>>;
  struct Case {
    const char* name;
    Rows replaced;
    bool extraRow;
    char want;
  };
  const Case cases[] = {
      {"as drawn", {}, false, '7'},
      {"6 runs off by 2", {{5, {7, 1, 1}}, {6, {7, 1, 1}}, {7, {6, 1, 2}}}, false, '7'},
      {"7 runs off by 2",
       {{5, {7, 1, 1}}, {6, {7, 1, 1}}, {7, {6, 1, 2}}, {8, {3, 3, 3}}},
       false,
       '.'},
      // Glyph 1 fails with these 7, but the heavier '7' of glyph 26 takes it.
      {"7 runs off by 2, a later glyph matches",
       {{3, {5, 3, 1}},
        {4, {4, 4, 1}},
        {5, {4, 3, 2}},
        {6, {4, 3, 2}},
        {7, {3, 3, 3}},
        {8, {3, 3, 3}},
        {9, {3, 3, 3}}},
       false,
       '7'},
      {"one row more", {}, true, '.'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableGlyph g = glyphs[0];
    ASSERT_EQ(g.character, '7');
    for (const auto& [row, runs] : c.replaced) g.rows[row] = runs;
    if (c.extraRow) g.rows.push_back(g.rows.back());
    EXPECT_EQ(Recognize(g, kFontSetScore), c.want);
  }
}

TEST_F(TextRecogTest, ReadsOneTwentyWithBlankMargins) {
  // Table glyphs 2 ('1', 12 rows), 8 ('2'), 3 ('0').
  GameSnapshot = Line({2, 8, 3}, 4, 6, 2);
  EXPECT_EQ(ReadAll(), "120");
  EXPECT_EQ(TextRecog::ToNumber(ReadAll()), 120);
}

TEST_F(TextRecogTest, PaletteSnapshotsReadLikeTrueColour) {
  Bitmap line = Line({2, 8, 3}, 4, 6, 2);
  for (int bpp : {1, 8}) {
    SCOPED_TRACE(bpp);
    auto pal = std::make_unique<CxImage>();
    ASSERT_TRUE(pal->Create(line->Width(), line->Height(), bpp));
    pal->SetPaletteColor(0, {0, 0, 0, 0});
    pal->SetPaletteColor(1, {250, 250, 250, 0});  // near white, within tolerance
    for (int y = 0; y < line->Height(); ++y)
      for (int x = 0; x < line->Width(); ++x) SetPixel(*pal, x, y, PixelAt(*line, x, y));
    GameSnapshot = std::move(pal);
    EXPECT_EQ(ReadAll(), "120");
  }
}

TEST_F(TextRecogTest, LineEdgeCases) {
  struct Case {
    const char* name;
    std::vector<int> glyphs;
    int x, extra;
    std::string want;
  };
  const Case cases[] = {
      {"touching neighbours form one glyph", {8, 3}, 4, -1, "."},
      {"one shared blank column is enough", {8, 3}, 4, 0, "20"},
      {"a digit touching the left edge is skipped", {8, 3}, -1, 3, "0"},
      // The last '2' has its ink in column 79, its blank column outside.
      {"a digit touching the right edge ends the reading", {8, 3, 8}, 80 - (8 + 7 + 8), 0, "20"},
      {"nothing drawn", {}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameSnapshot = Line(c.glyphs, c.x, 5, c.extra);
    EXPECT_EQ(ReadAll(), c.want);
  }
}

TEST_F(TextRecogTest, ReadsRandomNumbersAnywhereInTheRectangle) {
  std::mt19937 rng(2001);
  for (int round = 0; round < 300; ++round) {
    // Digits drawn with any of the table's renderings of them.
    const int digits = 1 + rng() % 5;
    std::vector<int> numbers;
    std::string want;
    int width = 0, height = 0;
    for (int i = 0; i < digits; ++i) {
      const int n = 1 + rng() % glyphs.size();
      numbers.push_back(n);
      want += glyphs[n - 1].character;
      width += glyphs[n - 1].Width() + 1;
      height = std::max(height, glyphs[n - 1].Height());
    }
    const int extra = rng() % 3;
    width += extra * digits;
    // Blank margins around the line, the bottom one at least a row.
    const int w = width + 1 + rng() % 12, h = height + 1 + rng() % 8;
    const int x = rng() % (w - width + 1), y = rng() % (h - height);
    Bitmap pic = Filled(w, h, MakeColor(10, 5, 20));
    // Anti-aliased ink within the tolerance, and dim noise outside it.
    int px = x;
    for (int n : numbers) {
      const Color ink = MakeColor(230 + rng() % 26, 240, 255 - rng() % 26);
      DrawGlyph(*pic, glyphs[n - 1], px, y + rng() % (height - glyphs[n - 1].Height() + 1), ink);
      px += glyphs[n - 1].Width() - 1 + extra;
    }
    // Offset the rectangle inside a larger snapshot.
    GameSnapshot = Filled(w + 30, h + 20, MakeColor(200, 200, 200));
    Paste(*GameSnapshot, *pic, 17, 9);
    SCOPED_TRACE(testing::Message() << "round " << round << " want " << want);
    const std::string got =
        recog.ReadText(17, 9, 17 + w - 1, 9 + h - 1, kWhite, kBlack, 25, 1, true);
    ASSERT_EQ(got, want);
    // The rectangle's own pixels read the same without a window.
    ASSERT_EQ(recog.ReadPicture(*pic, kWhite, kBlack, 25, 1, true), want);
  }
}

TEST_F(TextRecogTest, TrimmingKeepsGlyphsOfDifferentHeights) {
  // A 17-row '1' (glyph 12) next to a 13-row '7' (glyph 1) at another height.
  Bitmap pic = Filled(40, 26, kBlack);
  DrawGlyph(*pic, glyphs[11], 2, 1, kWhite);
  DrawGlyph(*pic, glyphs[0], 2 + glyphs[11].Width() + 2, 9, kWhite);
  GameSnapshot = std::move(pic);
  EXPECT_EQ(ReadAll(), "17");
  // Without trimming the glyph pictures keep blank rows and match nothing.
  EXPECT_EQ(recog.ReadText(0, 0, 39, 25, kWhite, kBlack, 25, 1, false), "..");
}

TEST_F(TextRecogTest, OddReadingsStaySafe) {
  GameSnapshot = Line({8, 3}, 4, 6, 2);
  struct Case {
    const char* name;
    int l, t, r, b, gap;
  };
  const Case cases[] = {
      {"inverted rectangle", 70, 20, 0, 0, 1},
      {"rectangle far outside", 5000, 5000, 5100, 5100, 1},
      {"negative gap", 0, 0, 79, 26, -50},
      {"huge gap", 0, 0, 79, 26, INT_MAX / 2},
      {"rectangle larger than any picture", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = recog.ReadText(c.l, c.t, c.r, c.b, kWhite, kBlack, 25, c.gap, true);
    EXPECT_LE(text.size(), 2u);
  }
  EXPECT_EQ(recog.ReadText(0, 0, 79, 26, kWhite, kBlack, 25, -50, true), "20");
  EXPECT_EQ(recog.ReadText(0, 0, 79, 26, kWhite, kBlack, 25, 1000, true), "2");
  GameSnapshot.reset();
  EXPECT_EQ(recog.ReadText(0, 0, 79, 26, kWhite, kBlack, 25, 1, true), "");
}

TEST(TextRecogToNumber, DigitsOnlyWithALeadingMinus) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"1.5", 15},
      {"-12", -12},
      {"", 0},
      {"...", 0},
      {"120", 120},
      {"-", 0},
      {"1-2", 12},
      {"a9b8", 98},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"99999999999999", INT_MAX},
      {"-99999999999999", -INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(TextRecog::ToNumber(c.text), c.value) << c.text;
}

}  // namespace
