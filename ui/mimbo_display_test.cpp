// The board display's pictures, pixel for pixel: each expected picture is the
// plain board with the marker pictures laid over it where they belong.
#include "ui/mimbo_display.h"

#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <string>
#include <vector>

#include "screen/game_screen.h"
#include "settings/settings.h"

namespace {

constexpr int kW = 220, kH = 180;

RgbQuad At(const CxImage& image, int x, int y) {
  return image.ReadPixel(x, image.Height() - 1 - y);
}

// Where the first pixel differs, or "" when the pictures are the same.
std::string FirstDifference(const CxImage& a, const CxImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (At(a, x, y) != At(b, x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
  return "";
}

// The picture with the non-white pixels of image laid over it at (x, y).
CxImage Overlay(CxImage base, const CxImage& image, int x, int y) {
  for (int iy = 0; iy < image.Height(); ++iy) {
    for (int ix = 0; ix < image.Width(); ++ix) {
      const RgbQuad p = At(image, ix, iy);
      const int bx = x + ix, by = y + iy;
      if ((p.red & p.green & p.blue) == 255 || bx < 0 || by < 0 || bx >= base.Width() ||
          by >= base.Height())
        continue;
      base.WritePixel(bx, base.Height() - 1 - by, MakeColor(p.red, p.green, p.blue));
    }
  }
  return base;
}

Bitmap Tile(int t) {
  return CutResourceTile(20 * (t % 8), 20 * (t / 8), 20 * (t % 8) + 19, 20 * (t / 8) + 19, 167);
}

Bitmap SolidImage(int w, int h, Color color) {
  auto image = std::make_unique<CxImage>();
  image->Create(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->WritePixel(x, y, color);
  return image;
}

BoardText TextWith(std::vector<std::pair<int, char>> cells) {
  BoardText text(kBoardTextLength, '.');
  for (auto [pos, code] : cells) text[pos] = code;
  return text;
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetDisplayBlinkState();
    ResetGameScreenState();
    ResetSettingsToDefaults();
  }

  // A fresh display's picture of text with no hint; the blink state is left
  // as it was.
  static CxImage Plain(const BoardText& text, int w = kW, int h = kH) {
    const bool phase = DisplayBlinkPhase;
    const std::int32_t counter = DisplayPaintCounter;
    MimboDisplay display;
    display.SetBoardText(text);
    CxImage picture = *display.Paint(w, h);
    DisplayBlinkPhase = phase;
    DisplayPaintCounter = counter;
    return picture;
  }

  static CxImage WithFrames(CxImage base, const std::vector<int>& cells) {
    for (int cell : cells) {
      const Point p = MimboDisplay::PositionOf(cell);
      base = Overlay(std::move(base), *frame_, p.x - 2, p.y - 2);
    }
    return base;
  }

  static inline const Bitmap frame_ = LoadBitmapResource(168);
  static inline const Bitmap arrow_ = LoadBitmapResource(158);
  const CxImage background_ = Plain("");
};

TEST_F(Display, DrawsTilesAtTheirCellsClippedByTheControl) {
  // Row 0 starts two pixels above the control; row 9 runs past a 185-pixel one.
  const BoardText text = TextWith({{0, '1'}, {37, 'k'}, {95, '5'}, {96, 'w'}, {97, 'X'}});
  MimboDisplay display;
  display.SetBoardText(text);
  CxImage expected = Overlay(Plain("", kW, 185), *Tile(1), 6, -2);
  expected = Overlay(std::move(expected), *Tile(20), 146, 58);
  expected = Overlay(std::move(expected), *Tile(5), 106, 178);
  EXPECT_EQ(FirstDifference(*display.Paint(kW, 185), expected), "");

  // A text cut short draws the cells it has.
  display.SetBoardText("..1");
  EXPECT_EQ(FirstDifference(*display.Paint(kW, kH), Overlay(background_, *Tile(1), 46, -2)), "");
}

TEST_F(Display, PiecesOfTheSheetsLastColumnHaveNoEdgeFromBeyondTheSheet) {
  // Tile 7 is cut one pixel past the sheet's right edge; that pixel column
  // must let the background through, not draw black.
  const Point p = MimboDisplay::PositionOf(44);
  const CxImage picture = Plain(TextWith({{44, '7'}}));
  for (int y = 0; y < 20; ++y) {
    SCOPED_TRACE(y);
    const RgbQuad got = At(picture, p.x - 2 + 19, p.y - 2 + y);
    const RgbQuad want = At(background_, p.x - 2 + 19, p.y - 2 + y);
    EXPECT_EQ(std::tie(got.red, got.green, got.blue), std::tie(want.red, want.green, want.blue));
  }
}

TEST_F(Display, EmptyTextShowsTheBackgroundAndLeavesTheBlinkAlone) {
  MimboDisplay display;
  display.SetHint({23, 45});
  DisplayBlinkPhase = true;
  const CxImage picture = *display.Paint(kW, kH);
  EXPECT_TRUE(DisplayBlinkPhase);
  EXPECT_EQ(DisplayPaintCounter, 0);
  // The skin from (8, 5) on.
  const Bitmap skin = LoadBitmapResource(156);
  for (Point p : {Point{0, 0}, Point{219, 179}, Point{100, 57}})
    EXPECT_EQ(At(picture, p.x, p.y), At(*skin, p.x + 8, p.y + 5));
}

TEST_F(Display, FirstStatusItemOnScreenReplacesTheCells) {
  BoardText text(kBoardTextLength, '1');
  for (int i = 100; i < kBoardTextLength; ++i) text[i] = '.';
  text[101] = 'X';
  text[104] = 'X';
  // Item 101 with a white (see-through) left column; item 104 would be at 60, 60.
  Bitmap item101 = SolidImage(30, 20, MakeColor(0, 200, 0));
  for (int y = 0; y < 20; ++y) item101->WritePixel(0, y, MakeColor(255, 255, 255));
  const CxImage expected = Overlay(background_, *item101, 80, 80);
  SpecialRegionImages[101] = std::move(item101);
  SpecialRegionImages[104] = SolidImage(10, 10, MakeColor(0, 0, 200));

  MimboDisplay display;
  display.SetBoardText(text);
  EXPECT_EQ(FirstDifference(*display.Paint(kW, kH), expected), "");

  // Without its picture the item still hides the cells.
  SpecialRegionImages[101].reset();
  EXPECT_EQ(FirstDifference(*display.Paint(kW, kH), background_), "");
}

struct HintCase {
  const char* name;
  MoveList moves;
  std::vector<int> frames;    // cells framed
  std::vector<Point> arrows;  // arrow picture's top-left
};

TEST_F(Display, HintMarkers) {
  const HintCase cases[] = {
      {"drag", {23, 45}, {23, 45}, {}},
      {"third element ignored", {23, 45, 67}, {23, 45}, {}},
      {"status item", {101}, {}, {{80, 68}}},
      {"one cell", {55}, {}, {{108, 88}}},
      {"first out of range", {-1, 45}, {}, {{108, 68}}},
      {"both out of range", {114, 999}, {}, {}},
      {"empty", {}, {}, {}},
  };
  const BoardText text = TextWith({{45, '3'}, {90, '2'}});
  const CxImage plain = Plain(text);
  for (const HintCase& c : cases) {
    Reset();
    MimboDisplay display;
    display.SetBoardText(text);
    display.SetHint(c.moves);
    CxImage expected = WithFrames(plain, c.frames);
    for (Point a : c.arrows) expected = Overlay(std::move(expected), *arrow_, a.x, a.y);
    EXPECT_EQ(FirstDifference(*display.Paint(kW, kH), expected), "") << c.name;
  }
}

TEST_F(Display, MarkersBlinkUntilTheSeventhPaintWithAlwaysHint) {
  const BoardText text = TextWith({{23, '4'}, {99, '0'}});
  const CxImage plain = Plain(text);
  const CxImage marked = WithFrames(plain, {23, 45});
  struct Case {
    bool alwaysHint;
    std::vector<int> shown;  // paints (from 1) that show the markers
  };
  for (const Case& c : {Case{true, {1, 3, 5, 7}}, Case{false, {1}}}) {
    Reset();
    AlwaysHint = c.alwaysHint;
    MimboDisplay display;
    display.SetBoardText(text);
    display.SetHint({23, 45});
    for (int paint = 1; paint <= 10; ++paint) {
      const bool shown = std::find(c.shown.begin(), c.shown.end(), paint) != c.shown.end();
      EXPECT_EQ(FirstDifference(*display.Paint(kW, kH), shown ? marked : plain), "")
          << "AlwaysHint " << c.alwaysHint << ", paint " << paint;
      // The last paint that shows the markers also consumes them.
      EXPECT_EQ(display.HintPoint(0) == (Point{-1, -1}), paint >= c.shown.back())
          << "AlwaysHint " << c.alwaysHint << ", paint " << paint;
    }
  }
}

TEST_F(Display, SameHintAgainKeepsTheBlinkPhaseANewOneShowsAtOnce) {
  const BoardText text = TextWith({{23, '4'}});
  const CxImage plain = Plain(text);
  MimboDisplay display;
  display.SetBoardText(text);
  display.SetHint({23, 45});
  EXPECT_EQ(FirstDifference(*display.Paint(kW, kH), WithFrames(plain, {23, 45})), "");
  display.SetHint({23, 45});
  EXPECT_EQ(FirstDifference(*display.Paint(kW, kH), plain), "") << "blink restarted";
  display.SetHint({23, 45});
  EXPECT_EQ(FirstDifference(*display.Paint(kW, kH), WithFrames(plain, {23, 45})), "");
  // The phase is now "hidden"; a different move shows on the very next paint.
  display.SetHint({23, 46});
  EXPECT_EQ(FirstDifference(*display.Paint(kW, kH), WithFrames(plain, {23, 46})), "");
}

TEST_F(Display, AsksForARepaintOnEveryChange) {
  MimboDisplay display;
  int requests = 0;
  display.SetInvalidateHandler([&] { ++requests; });
  display.SetBoardText(TextWith({}));
  display.SetHint({1, 2});
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(display.Paint(0, kH), nullptr);
}

}  // namespace
