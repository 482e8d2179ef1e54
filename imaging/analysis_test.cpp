#include "imaging/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>

#include "imaging/bitmap_resources.h"
#include "imaging/imaging_test_util.h"
#include "imaging/test_desktop.h"

std::span<const EmbeddedBitmap> TestBitmaps();

namespace {

constexpr Color kWhite = MakeColor(255, 255, 255);
constexpr Color kBlack = MakeColor(0, 0, 0);
constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kGreen = MakeColor(0, 255, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);

class Analysis : public testing::Test {
 protected:
  TestDesktop desktop;
  ImagingStateGuard state;
  static constexpr WindowHandle kGame = 42;
};

// --- the reference: every placement, every pixel, no shortcuts ---

bool ReferenceFind(const CxImage& area, const CxImage& tpl, int tolerance, int allowance,
                   Point* out) {
  const int W = area.Width(), H = area.Height(), w = tpl.Width(), h = tpl.Height();
  if (W < w || H < h) return false;
  const bool exact = area.IsPaletted() || tpl.IsPaletted();
  for (int y0 = 0; y0 + h <= H; ++y0) {
    for (int x0 = 0; x0 + w <= W; ++x0) {
      int misses = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const Color a = PixelAt(area, x0 + x, y0 + y), b = PixelAt(tpl, x, y);
          bool agree;
          if (exact) {
            agree = a == b;
          } else {
            agree = std::abs(RedOf(a) - RedOf(b)) <= tolerance &&
                    std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
                    std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
          }
          misses += !agree;
        }
      }
      if (misses <= allowance) {
        *out = {x0 + w / 2, y0 + h / 2};
        return true;
      }
    }
  }
  return false;
}

// Pictures from a few base colours with small noise, so that matches, near
// misses and repeated matches all happen.
Bitmap NoisyPicture(std::mt19937& rng, int w, int h, int bpp) {
  const Color base[] = {MakeColor(200, 30, 30), MakeColor(30, 200, 30), MakeColor(20, 20, 20)};
  auto pic = Picture(
      w, h,
      [&](int, int) {
        const Color c = base[rng() % 3];
        const int n = static_cast<int>(rng() % 7) - 3;
        auto ch = [&](int v) { return static_cast<std::uint8_t>(std::clamp(v + n, 0, 255)); };
        return MakeColor(ch(RedOf(c)), ch(GreenOf(c)), ch(BlueOf(c)));
      },
      24);
  if (bpp == 24) return pic;
  // A palette picture holding (nearly) the same colours.
  auto pal = std::make_unique<CxImage>();
  pal->Create(w, h, bpp);
  for (std::uint32_t i = 0; i < pal->PaletteSize(); ++i) {
    const Color c = base[i % 3];
    pal->SetPaletteColor(i, {BlueOf(c), GreenOf(c), std::uint8_t(RedOf(c) + i / 3), 0});
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(*pal, x, y, PixelAt(*pic, x, y));
  return pal;
}

// The same picture with a colour table of its first distinct colours.
Bitmap ToPalette(const CxImage& src, int bpp) {
  auto pal = std::make_unique<CxImage>();
  pal->Create(src.Width(), src.Height(), bpp);
  std::vector<Color> seen;
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x)
      if (std::find(seen.begin(), seen.end(), PixelAt(src, x, y)) == seen.end() &&
          seen.size() < pal->PaletteSize())
        seen.push_back(PixelAt(src, x, y));
  for (std::size_t i = 0; i < seen.size(); ++i)
    pal->SetPaletteColor(std::uint32_t(i), {BlueOf(seen[i]), GreenOf(seen[i]), RedOf(seen[i]), 0});
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) SetPixel(*pal, x, y, PixelAt(src, x, y));
  return pal;
}

TEST_F(Analysis, TemplateSearchesAgreeWithTheReferenceOnRandomPictures) {
  std::mt19937 rng(12345);
  const int tolerances[] = {-1, 0, 2, 3, 6, 25, 255};
  const float percents[] = {0, 5, 10, 15, 20, 50, 100};
  int found = 0, missed = 0;
  for (int round = 0; round < 1500; ++round) {
    const int bppArea = round % 10 == 0 ? 8 : 24;
    const int bppTpl = round % 15 == 0 ? 4 : 24;
    const int W = 1 + rng() % 24, H = 1 + rng() % 24;
    const int w = 1 + rng() % 9, h = 1 + rng() % 9;
    Bitmap area = NoisyPicture(rng, W, H, bppArea);
    Bitmap tpl;
    if (rng() % 3 != 0 && w <= W && h <= H) {
      // Cut from the area (possibly then altered), so it usually occurs.
      tpl = CopyRegion(*area, rng() % (W - w + 1), rng() % (H - h + 1), w, h);
      if (bppTpl != bppArea) tpl = ToPalette(*tpl, bppTpl);
      for (int k = rng() % 4; k > 0; --k) SetPixel(*tpl, rng() % w, rng() % h, rng() & 0xFFFFFF);
    } else {
      tpl = NoisyPicture(rng, w, h, bppTpl);
    }
    MatchTolerance = tolerances[rng() % std::size(tolerances)];
    const float percent = percents[rng() % std::size(percents)];
    const int allowance = static_cast<int>(percent / 100 * float(w) * float(h));
    SCOPED_TRACE(testing::Message()
                 << "round " << round << " area " << W << "x" << H << " tpl " << w << "x" << h
                 << " tol " << MatchTolerance << " percent " << percent);
    Point want{-7, -7}, got{-7, -7}, gotLoose{-7, -7};
    const bool wantExact = ReferenceFind(*area, *tpl, MatchTolerance, 0, &want);
    EXPECT_EQ(FindTemplate(area.get(), tpl.get(), &got), wantExact);
    EXPECT_EQ(got, want);
    Point wantLoose{-7, -7};
    const bool wantL = ReferenceFind(*area, *tpl, MatchTolerance, allowance, &wantLoose);
    EXPECT_EQ(FindTemplateLoose(area.get(), tpl.get(), &gotLoose, percent), wantL);
    EXPECT_EQ(gotLoose, wantLoose);
    (wantExact ? found : missed)++;
  }
  // The random pictures must exercise both outcomes.
  EXPECT_GT(found, 200);
  EXPECT_GT(missed, 200);
}

TEST_F(Analysis, LooseSearchAgreesWithTheReferenceOnWideAreasAndLargeTemplates) {
  std::mt19937 rng(777);
  const int tolerances[] = {0, 1, 3, 35, 254, 255, 300};
  const float percents[] = {1, 10, 25, 49.9f, 64, 71, 99.9f};
  int found = 0, missed = 0;
  for (int round = 0; round < 400; ++round) {
    const int W = 1 + rng() % 80, H = 1 + rng() % 26;
    const int w = 1 + rng() % std::min(W, 22), h = 1 + rng() % std::min(H, 22);
    Bitmap area = NoisyPicture(rng, W, H, round % 12 == 0 ? 8 : 24);
    Bitmap tpl;
    if (rng() % 4 != 0) {
      tpl = CopyRegion(*area, rng() % (W - w + 1), rng() % (H - h + 1), w, h);
      // Spoil up to a quarter of it, so counts land on both sides of the allowance.
      for (int k = rng() % (w * h / 4 + 2); k > 0; --k)
        SetPixel(*tpl, rng() % w, rng() % h, rng() & 0xFFFFFF);
    } else {
      tpl = NoisyPicture(rng, w, h, 24);
    }
    // Uniform rows make many placements agree for a while.
    if (rng() % 3 == 0) {
      const int y = rng() % h;
      const Color c = PixelAt(*tpl, 0, y);
      for (int x = 0; x < w; ++x) SetPixel(*tpl, x, y, c);
    }
    MatchTolerance = tolerances[rng() % std::size(tolerances)];
    const float percent = rng() % 2 ? percents[rng() % std::size(percents)]
                                    : std::uniform_real_distribution<float>(0, 100)(rng);
    const int allowance = static_cast<int>(percent / 100 * float(w) * float(h));
    SCOPED_TRACE(testing::Message()
                 << "round " << round << " area " << W << "x" << H << " tpl " << w << "x" << h
                 << " tol " << MatchTolerance << " percent " << percent);
    Point want{-7, -7}, got{-7, -7};
    const bool wanted = ReferenceFind(*area, *tpl, MatchTolerance, allowance, &want);
    EXPECT_EQ(FindTemplateLoose(area.get(), tpl.get(), &got, percent), wanted);
    EXPECT_EQ(got, want);
    (wanted ? found : missed)++;
  }
  EXPECT_GT(found, 80);
  EXPECT_GT(missed, 80);
}

TEST_F(Analysis, LooseAllowanceBeyondTwoHundredFiftyFiveMisses) {
  // A 25 x 40 template: 25.45% allows 254 pixels, 25.55% allows 255.
  struct Case {
    float percent;
    int wrongPixels;
    bool found;
  };
  const Case cases[] = {{25.45f, 254, true}, {25.45f, 255, false}, {25.45f, 600, false},
                        {25.55f, 255, true}, {25.55f, 256, false}, {30, 300, true},
                        {30, 301, false}};
  MatchTolerance = 0;
  // Every pixel distinct, so shifted placements disagree almost everywhere.
  Bitmap tpl = Picture(25, 40, [](int x, int y) { return MakeColor(x * 9, y * 6, 90); });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << "% with " << c.wrongPixels << " wrong");
    Bitmap area = Filled(60, 40, kBlue);
    Paste(*area, *tpl, 17, 0);
    for (int i = 0; i < c.wrongPixels; ++i) SetPixel(*area, 17 + i % 25, i / 25, kWhite);
    Point out{-1, -1};
    EXPECT_EQ(FindTemplateLoose(area.get(), tpl.get(), &out, c.percent), c.found);
    EXPECT_EQ(out, (c.found ? Point{29, 20} : Point{-1, -1}));
  }
}

TEST_F(Analysis, TemplatePlacementRules) {
  struct Case {
    const char* name;
    int W, H;
    std::vector<std::pair<int, int>> copies;  // top-left corners of the template in the area
    int w, h;
    Point want;
  };
  const Case cases[] = {
      {"template the size of the area", 9, 6, {{0, 0}}, 9, 6, {4, 3}},
      {"even width 10 at x0 3", 20, 12, {{3, 0}}, 10, 4, {8, 2}},
      {"odd width 9 at x0 3", 20, 12, {{3, 1}}, 9, 5, {7, 3}},
      {"smaller top row wins", 30, 20, {{20, 2}, {1, 5}}, 4, 4, {22, 4}},
      {"same row: the left one wins", 30, 20, {{20, 7}, {3, 7}}, 4, 4, {5, 9}},
      {"last placement", 30, 20, {{26, 16}}, 4, 4, {28, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A template with a distinct pattern; the area is a colour it never has.
    Bitmap tpl = Picture(c.w, c.h, [](int x, int y) { return MakeColor(x * 20, y * 30, 90); });
    Bitmap area = Filled(c.W, c.H, MakeColor(7, 200, 7));
    for (auto [x, y] : c.copies) Paste(*area, *tpl, x, y);
    Point got{-1, -1};
    EXPECT_TRUE(FindTemplate(area.get(), tpl.get(), &got));
    EXPECT_EQ(got, c.want);
    got = {-1, -1};
    EXPECT_TRUE(FindTemplateLoose(area.get(), tpl.get(), &got, 0));
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(Analysis, TemplateSearchRefusesWhatCannotFit) {
  Bitmap area = Filled(10, 10, kRed);
  Bitmap wide = Filled(11, 1, kRed), tall = Filled(1, 11, kRed), fits = Filled(10, 10, kRed);
  CxImage empty;
  Point out{5, 5};
  EXPECT_FALSE(FindTemplate(area.get(), wide.get(), &out));
  EXPECT_FALSE(FindTemplate(area.get(), tall.get(), &out));
  EXPECT_FALSE(FindTemplateLoose(area.get(), wide.get(), &out, 100));
  EXPECT_FALSE(FindTemplate(area.get(), &empty, &out));
  EXPECT_FALSE(FindTemplate(&empty, fits.get(), &out));
  EXPECT_FALSE(FindTemplate(nullptr, fits.get(), &out));
  EXPECT_FALSE(FindTemplateLoose(area.get(), nullptr, &out, 10));
  EXPECT_EQ(out, (Point{5, 5}));
  EXPECT_TRUE(FindTemplate(area.get(), fits.get(), &out));
  EXPECT_EQ(out, (Point{5, 5}));
}

TEST_F(Analysis, LooseAllowanceCountsDisagreeingPixels) {
  // percent 10 of a 10 x 10 template: 10 pixels may differ, 11 may not.
  struct Case {
    float percent;
    int wrongPixels;
    bool found;
  };
  const Case cases[] = {{10, 10, true},     {10, 11, false},          {0, 1, false}, {0, 0, true},
                        {15, 15, true},     {15, 16, false},          {-5, 0, true}, {-5, 1, false},
                        {1e30f, 100, true}, {std::nanf(""), 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << "% with " << c.wrongPixels << " wrong");
    Bitmap tpl = Filled(10, 10, kGreen);
    Bitmap area = Filled(10, 10, kGreen);
    for (int i = 0; i < c.wrongPixels; ++i) SetPixel(*area, i % 10, i / 10, kBlue);
    Point out{-1, -1};
    EXPECT_EQ(FindTemplateLoose(area.get(), tpl.get(), &out, c.percent), c.found);
  }
}

TEST_F(Analysis, ToleranceIsPerChannelAndInclusive) {
  Bitmap tpl = Filled(2, 2, MakeColor(100, 100, 100));
  struct Case {
    Color area;
    int tolerance;
    bool found;
  };
  const Case cases[] = {
      {MakeColor(125, 75, 125), 25, true},     {MakeColor(126, 100, 100), 25, false},
      {MakeColor(100, 100, 74), 25, false},    {MakeColor(102, 98, 100), 2, true},
      {MakeColor(100, 100, 100), 0, true},     {MakeColor(100, 100, 101), 0, false},
      {MakeColor(255, 0, 255), INT_MAX, true}, {MakeColor(100, 100, 100), INT_MIN, false}};
  for (const Case& c : cases) {
    Bitmap area = Filled(3, 3, c.area);
    MatchTolerance = c.tolerance;
    Point out;
    EXPECT_EQ(FindTemplate(area.get(), tpl.get(), &out), c.found) << std::hex << c.area;
  }
}

// --- cutting and counting ---

TEST_F(Analysis, CaptureRegionCutsFromTheSnapshotWithBlackOutside) {
  GameSnapshot =
      Picture(20, 15, [](int x, int y) { return MakeColor(x * 10 + 5, y * 10 + 5, 77); });
  struct Case {
    const char* name;
    int l, t, r, b;
    bool ok;
    int w, h;
  };
  const Case cases[] = {
      {"single pixel", 10, 10, 10, 10, true, 1, 1},
      {"whole snapshot", 0, 0, 19, 14, true, 20, 15},
      {"hanging off the top-left", -3, -2, 4, 5, true, 8, 8},
      {"hanging off the bottom-right", 17, 12, 24, 19, true, 8, 8},
      {"wholly outside", 100, 100, 103, 101, true, 4, 2},
      {"far negative", -2000000000, -2000000000, -1999999999, -1999999999, true, 2, 2},
      {"inverted horizontally", 5, 5, 4, 9, false, 0, 0},
      {"inverted vertically", 5, 5, 9, 3, false, 0, 0},
      {"absurdly large", 0, 0, 2000000000, 10, false, 0, 0},
      {"spanning the int range", -2147483647 - 1, 0, 2147483647, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap out = Filled(1, 1, kRed);
    EXPECT_EQ(CaptureRegion(kGame, c.l, c.t, c.r, c.b, &out, false), c.ok);
    if (!c.ok) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(BitmapSize(out.get()), (Size{c.w, c.h}));
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const std::int64_t sx = std::int64_t{c.l} + x, sy = std::int64_t{c.t} + y;
        const bool inside = sx >= 0 && sy >= 0 && sx < 20 && sy < 15;
        const Color want = inside ? MakeColor(int(sx) * 10 + 5, int(sy) * 10 + 5, 77) : kBlack;
        ASSERT_EQ(PixelAt(*out, x, y), want) << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(desktop.captures.empty());
  // Window 0 reads the snapshot too, without asking any desktop.
  Bitmap out;
  EXPECT_TRUE(CaptureRegion(0, 1, 1, 2, 2, &out, false));
  EXPECT_EQ(PixelAt(*out, 0, 0), MakeColor(15, 15, 77));
}

TEST_F(Analysis, CaptureRegionWithoutSnapshotGivesNothing) {
  Bitmap out = Filled(1, 1, kRed);
  EXPECT_FALSE(CaptureRegion(kGame, 0, 0, 5, 5, &out, false));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CaptureAndCount(kGame, kBlack, 0, 0, 5, 5, 255), 0);
}

TEST_F(Analysis, CaptureRegionOfPalettePicturesKeepsTheColourTable) {
  const auto previous = UseBitmapTable(TestBitmaps());
  GameSnapshot = LoadBitmapResource(901);
  UseBitmapTable(previous);
  ASSERT_NE(GameSnapshot, nullptr);
  Bitmap out;
  ASSERT_TRUE(CaptureRegion(kGame, 2, 2, 4, 3, &out, false));
  EXPECT_EQ(out->BitsPerPixel(), 8);
  // Index x + 4y holds (10i, 255 - 10i, 7). Outside is the entry nearest
  // black: the file lists 16 colours, the unused rest of the table is black.
  EXPECT_EQ(PixelAt(*out, 0, 0), MakeColor(100, 155, 7));
  EXPECT_EQ(PixelAt(*out, 1, 1), MakeColor(150, 105, 7));
  EXPECT_EQ(PixelAt(*out, 2, 0), kBlack);
  EXPECT_EQ(out->PixelIndex(2, 1), 16);
}

TEST_F(Analysis, CaptureRegionOfTheDesktopReadsTheScreenThenOutlines) {
  Bitmap screen = Picture(50, 40, [](int x, int y) { return MakeColor(x, y, 1); });
  desktop.screen = *screen;
  Bitmap out;
  ASSERT_TRUE(CaptureRegion(TestDesktop::kDesktop, 10, 20, 14, 22, &out, true));
  ASSERT_EQ(desktop.captures.size(), 1u);
  EXPECT_EQ(desktop.captures[0].left, 10);
  EXPECT_EQ(desktop.captures[0].top, 20);
  EXPECT_EQ(desktop.captures[0].width, 5);
  EXPECT_EQ(desktop.captures[0].height, 3);
  EXPECT_EQ(PixelAt(*out, 4, 2), MakeColor(14, 22, 1));
  // Drawn after the capture, so the mark is not in the picture.
  ASSERT_EQ(desktop.outlines.size(), 1u);
  EXPECT_EQ(desktop.outlines[0], (OutlineCall{10, 20, 14, 22, AreaPen, 1}));

  desktop.failCaptures = true;
  EXPECT_FALSE(CaptureRegion(TestDesktop::kDesktop, 0, 0, 3, 3, &out, false));
  EXPECT_EQ(out, nullptr);
  desktop.failCaptures = false;
  // Shapes no capture can have never reach the desktop.
  EXPECT_FALSE(CaptureRegion(TestDesktop::kDesktop, 5, 5, 4, 4, &out, false));
  EXPECT_FALSE(CaptureRegion(TestDesktop::kDesktop, 0, 0, 99999, 4, &out, false));
  EXPECT_EQ(desktop.captures.size(), 2u);
}

TEST_F(Analysis, CountColorPixelsOnTrueColourAndPalettePictures) {
  // Three pixels within 5 of #FE5E5F, one just outside, the rest far away.
  auto paint = [](int x, int y) {
    const int i = y * 4 + x;
    if (i == 0) return MakeColor(0xFE, 0x5E, 0x5F);
    if (i == 5) return MakeColor(0xF9, 0x63, 0x5A);
    if (i == 7) return MakeColor(0xFF, 0x59, 0x64);
    if (i == 9) return MakeColor(0xF8, 0x5E, 0x5F);
    return MakeColor(0, 0, 0);
  };
  Bitmap rgb = Picture(4, 3, paint);
  Bitmap pal = Picture(
      4, 3, [](int, int) { return 0u; }, 8);
  pal->SetPaletteColor(1, {0x5F, 0x5E, 0xFE, 0});
  pal->SetPaletteColor(2, {0x5A, 0x63, 0xF9, 0});
  pal->SetPaletteColor(3, {0x64, 0x59, 0xFF, 0});
  pal->SetPaletteColor(4, {0x5F, 0x5E, 0xF8, 0});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(*pal, x, y, paint(x, y));
  for (const CxImage* img : {rgb.get(), pal.get()}) {
    SCOPED_TRACE(img->BitsPerPixel());
    EXPECT_EQ(CountColorPixels(img, MakeColor(0xFE, 0x5E, 0x5F), 5), 3);
    EXPECT_EQ(CountColorPixels(img, MakeColor(0xFE, 0x5E, 0x5F), 6), 4);
    EXPECT_EQ(CountColorPixels(img, MakeColor(0xFE, 0x5E, 0x5F), 0), 1);
    EXPECT_EQ(CountColorPixels(img, MakeColor(0xFE, 0x5E, 0x5F), -1), 0);
    EXPECT_EQ(CountColorPixels(img, kBlack, 255), 12);
    EXPECT_EQ(CountColorPixels(img, kWhite, INT_MAX), 12);
  }
  EXPECT_EQ(CountColorPixels(nullptr, kBlack, 255), 0);
  CxImage empty;
  EXPECT_EQ(CountColorPixels(&empty, kBlack, 255), 0);

  GameSnapshot = std::move(rgb);
  EXPECT_EQ(CaptureAndCount(kGame, MakeColor(0xFE, 0x5E, 0x5F), 1, 1, 3, 2, 5), 2);
  EXPECT_EQ(CaptureAndCount(kGame, kBlack, -10, -10, 13, 12, 0), 24 * 23 - 4);
}

TEST_F(Analysis, FilterTwoColorsBinarises) {
  Bitmap src = Picture(3, 1, [](int x, int) {
    return x == 0 ? MakeColor(230, 240, 255) : x == 1 ? MakeColor(229, 255, 255) : kWhite;
  });
  Bitmap out;
  EXPECT_TRUE(FilterTwoColors(src.get(), kWhite, kBlack, &out, 25));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->BitsPerPixel(), 24);
  EXPECT_EQ(PixelAt(*out, 0, 0), kWhite);
  EXPECT_EQ(PixelAt(*out, 1, 0), kBlack);
  EXPECT_EQ(PixelAt(*out, 2, 0), kWhite);
  EXPECT_NE(src, nullptr);  // a separate output leaves the source alone
  EXPECT_EQ(PixelAt(*src, 0, 0), MakeColor(230, 240, 255));

  // Nothing matches: still a picture, all B.
  Bitmap none;
  EXPECT_FALSE(FilterTwoColors(src.get(), kRed, kGreen, &none, 10));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(CountColorPixels(none.get(), kGreen, 0), 3);

  // In place: the source is replaced by its filtered picture.
  EXPECT_TRUE(FilterTwoColors(src.get(), kWhite, kBlue, &src, 25));
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(PixelAt(*src, 1, 0), kBlue);

  // A palette source gives exact A and B, not the nearest table entries.
  Bitmap pal = Picture(
      2, 1, [](int x, int) { return x ? kWhite : kBlack; }, 1);
  pal->SetPaletteColor(1, {250, 250, 250, 0});
  SetPixel(*pal, 1, 0, kWhite);
  Bitmap fromPal;
  EXPECT_TRUE(FilterTwoColors(pal.get(), kWhite, kRed, &fromPal, 25));
  EXPECT_EQ(PixelAt(*fromPal, 0, 0), kRed);
  EXPECT_EQ(PixelAt(*fromPal, 1, 0), kWhite);

  Bitmap keep = Filled(1, 1, kRed);
  EXPECT_FALSE(FilterTwoColors(nullptr, kWhite, kBlack, &keep, 25));
  EXPECT_EQ(keep, nullptr);
}

TEST_F(Analysis, FindColorPixelModesAndBounds) {
  // Hits at (3,1), (1,4), (1,2), (5,4), (5,0); the search area is 6 x 5.
  Bitmap pic = Filled(6, 5, kBlack);
  for (auto [x, y] : {std::pair{3, 1}, {1, 4}, {1, 2}, {5, 4}, {5, 0}})
    SetPixel(*pic, x, y, kWhite);
  struct Case {
    const char* name;
    int x0, y0, x1, y1, mode, direction;
    bool inclusive, found;
    Point out;
  };
  const Case cases[] = {
      {"leftmost column, topmost in it", 0, 0, 6, 5, 0, 0, false, true, {1, 2}},
      {"rightmost column, topmost in it", 0, 0, 6, 5, 0, 1, false, true, {5, 0}},
      {"topmost row, leftmost in it", 0, 0, 6, 5, 1, 0, false, true, {5, 0}},
      {"bottom-most row, leftmost in it", 0, 0, 6, 5, 1, 1, false, true, {1, 4}},
      {"exclusive end leaves out the last row", 0, 0, 6, 4, 1, 1, false, true, {1, 2}},
      {"inclusive end takes it", 0, 0, 5, 3, 1, 1, true, true, {1, 2}},
      {"inclusive end past the picture is clamped", 0, 0, 5, 4, 1, 1, true, true, {1, 4}},
      {"ends beyond the picture are clamped", 0, 0, 1000, 1000, 0, 1, false, true, {5, 0}},
      {"negative starts are clamped", -50, -50, 2, 3, 0, 0, false, true, {1, 2}},
      {"nothing inside", 2, 2, 5, 4, 1, 0, false, false, {-1, -1}},
      {"inverted area", 5, 4, 1, 1, 0, 0, false, false, {-1, -1}},
      {"unknown mode", 0, 0, 6, 5, 2, 0, false, false, {-1, -1}},
      {"unknown direction", 0, 0, 6, 5, 1, 2, false, false, {-1, -1}},
      {"x0 at the width", 6, 0, 9, 5, 0, 0, false, false, {9, 9}},
      {"x0 beyond the width", 60, 0, 90, 5, 0, 0, false, false, {9, 9}},
      {"y0 at the height", 0, 5, 6, 9, 1, 0, false, false, {9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point out{9, 9};
    EXPECT_EQ(FindColorPixel(pic.get(), kWhite, &out, c.x0, c.y0, c.x1, c.y1, c.mode, c.direction,
                             c.inclusive),
              c.found);
    EXPECT_EQ(out, c.out);
  }
  Point out{9, 9};
  EXPECT_FALSE(FindColorPixel(nullptr, kWhite, &out, 0, 0, 5, 5, 0, 0, false));
  EXPECT_EQ(out, (Point{9, 9}));
  // Tolerance comes from MatchTolerance.
  MatchTolerance = 3;
  EXPECT_TRUE(FindColorPixel(pic.get(), MakeColor(252, 255, 253), &out, 0, 0, 6, 5, 1, 0, false));
  MatchTolerance = 2;
  EXPECT_FALSE(FindColorPixel(pic.get(), MakeColor(252, 255, 253), &out, 0, 0, 6, 5, 1, 0, false));

  // Palette pictures compare their colour-table colours exactly.
  Bitmap pal = Picture(
      3, 1, [](int, int) { return 0u; }, 8);
  pal->SetPaletteColor(1, {255, 255, 254, 0});
  SetPixel(*pal, 2, 0, MakeColor(254, 255, 255));
  MatchTolerance = 25;
  EXPECT_FALSE(FindColorPixel(pal.get(), kWhite, &out, 0, 0, 3, 1, 0, 0, false));
  EXPECT_TRUE(FindColorPixel(pal.get(), MakeColor(254, 255, 255), &out, 0, 0, 3, 1, 0, 0, false));
  EXPECT_EQ(out, (Point{2, 0}));
}

TEST_F(Analysis, LocateSearchesInsideTheRectangleAndReportsWindowCoordinates) {
  Bitmap tpl = Picture(5, 3, [](int x, int y) { return MakeColor(40 * x, 80 * y, 9); });
  GameSnapshot = Filled(100, 80, kBlack);
  Paste(*GameSnapshot, *tpl, 60, 30);  // centre (62, 31)
  desktop.windows[kGame] = Rect{300, 200, 400, 280};
  struct Case {
    const char* name;
    int l, t, r, b;
    bool found;
  };
  const Case cases[] = {
      {"area around it", 50, 20, 80, 40, true},
      {"area exactly the template", 60, 30, 64, 32, true},
      {"area one column short", 60, 30, 63, 32, false},
      {"area elsewhere", 0, 0, 40, 40, false},
      {"inverted area", 80, 40, 50, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point out{-5, -5};
    EXPECT_EQ(LocateTemplate(kGame, tpl.get(), &out, c.l, c.t, c.r, c.b, false, false), c.found);
    EXPECT_EQ(out, (c.found ? Point{62, 31} : Point{-5, -5}));
    out = {-5, -5};
    EXPECT_EQ(LocateTemplateLoose(kGame, tpl.get(), &out, c.l, c.t, c.r, c.b, false, false, 10),
              c.found);
    EXPECT_EQ(out, (c.found ? Point{62, 31} : Point{-5, -5}));
  }
  EXPECT_TRUE(desktop.outlines.empty());

  // The diagnostics outline on the window: its outer corner is the origin.
  Point out;
  ASSERT_TRUE(LocateTemplate(kGame, tpl.get(), &out, 50, 20, 80, 40, true, true));
  ASSERT_EQ(desktop.outlines.size(), 2u);
  EXPECT_EQ(desktop.outlines[0], (OutlineCall{350, 220, 380, 240, AreaPen, 0}));
  EXPECT_EQ(desktop.outlines[1], (OutlineCall{360, 230, 364, 232, MatchPen, 0}));
}

// --- resources ---

TEST_F(Analysis, BitmapResourcesComeFromTheEmbeddedTable) {
  const auto previous = UseBitmapTable(TestBitmaps());
  Bitmap a = LoadBitmapResource(900);
  Bitmap b = LoadBitmapResource(901);
  EXPECT_EQ(LoadBitmapResource(902), nullptr);
  EXPECT_EQ(LoadBitmapResource(-1), nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BitmapSize(a.get()), (Size{6, 4}));
  EXPECT_EQ(BitmapSize(b.get()), (Size{4, 4}));
  EXPECT_EQ(PixelAt(*a, 5, 3), MakeColor(200, 180, 200));
  EXPECT_EQ(PixelAt(*b, 3, 2), MakeColor(110, 145, 7));

  Bitmap tile = CutResourceTile(2, 1, 4, 2, 900);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(BitmapSize(tile.get()), (Size{3, 2}));
  EXPECT_EQ(PixelAt(*tile, 0, 0), MakeColor(80, 60, 200));
  EXPECT_EQ(PixelAt(*tile, 2, 1), MakeColor(160, 120, 200));
  EXPECT_EQ(CutResourceTile(0, 0, 1, 1, 902), nullptr);
  EXPECT_EQ(CutResourceTile(3, 0, 2, 1, 900), nullptr);

  // Resource searches: found by id, nothing for an unknown id.
  GameSnapshot = Filled(30, 30, kWhite);
  Paste(*GameSnapshot, *a, 11, 7);
  Point out{-1, -1};
  EXPECT_TRUE(LocateResource(kGame, 900, &out, 0, 0, 29, 29, false, false));
  EXPECT_EQ(out, (Point{14, 9}));
  EXPECT_TRUE(LocateResourceLoose(kGame, 900, &out, 5, 5, 29, 29, false, false, 20));
  EXPECT_EQ(out, (Point{14, 9}));
  EXPECT_FALSE(LocateResource(kGame, 902, &out, 0, 0, 29, 29, false, false));
  UseBitmapTable(previous);
  EXPECT_EQ(ActiveBitmapTable().data(), ProgramBitmaps().data());
}

TEST_F(Analysis, CopyDcRectIsExclusive) {
  Bitmap src = Picture(8, 8, [](int x, int y) { return MakeColor(x, y, 0); });
  Bitmap out;
  EXPECT_TRUE(CopyDcRect(src.get(), 2, 3, 5, 4, &out));
  EXPECT_EQ(BitmapSize(out.get()), (Size{3, 1}));
  EXPECT_EQ(PixelAt(*out, 2, 0), MakeColor(4, 3, 0));
  EXPECT_FALSE(CopyDcRect(src.get(), 2, 3, 2, 4, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(CopyDcRect(nullptr, 0, 0, 2, 2, &out));
}

TEST_F(Analysis, DrawOutlineIntoAPictureIsClipped) {
  Bitmap pic = Filled(6, 5, kBlack);
  DrawOutline(pic.get(), 1, 1, 3, 3, kRed);
  EXPECT_EQ(CountColorPixels(pic.get(), kRed, 0), 8);
  EXPECT_EQ(PixelAt(*pic, 2, 2), kBlack);
  // Corners far outside: only the visible edges, and no endless loop.
  DrawOutline(pic.get(), -2000000000, 4, 2000000000, 2000000000, kGreen);
  EXPECT_EQ(CountColorPixels(pic.get(), kGreen, 0), 6);
  DrawOutline(nullptr, 0, 0, 1, 1, kRed);
}

}  // namespace
