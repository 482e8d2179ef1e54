#include "imaging/page_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "imaging/glyph_render.h"

namespace {

// The slow, obvious stretch a browser does: each device pixel is the page
// bilinearly sampled at its centre, the page's edge repeated beyond it. The
// origin may be a fraction of a device pixel.
struct Origin {
  double x = 0, y = 0;
  Origin(double ox, double oy) : x(ox), y(oy) {}
  Origin(Point p) : x(p.x), y(p.y) {}
};
CxImage Stretch(const CxImage& page, double scale, Origin origin, Size device) {
  CxImage out;
  out.Create(device.width, device.height, 24);
  const int w = page.Width(), h = page.Height();
  for (int y = 0; y < device.height; ++y) {
    for (int x = 0; x < device.width; ++x) {
      const double fx = std::clamp((x - origin.x + 0.5) / scale - 0.5, 0.0, w - 1.0);
      const double fy = std::clamp((y - origin.y + 0.5) / scale - 0.5, 0.0, h - 1.0);
      const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
      const int jx = std::min(ix + 1, w - 1), jy = std::min(iy + 1, h - 1);
      const double tx = fx - ix, ty = fy - iy;
      auto at = [&](int px, int py) { return page.ReadPixel(px, h - 1 - py); };
      auto mix = [&](auto channel) {
        const double top = channel(at(ix, iy)) * (1 - tx) + channel(at(jx, iy)) * tx;
        const double bottom = channel(at(ix, jy)) * (1 - tx) + channel(at(jx, jy)) * tx;
        return static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
      };
      out.WritePixel(
          x, device.height - 1 - y,
          MakeColor(mix([](RgbQuad q) { return q.red; }), mix([](RgbQuad q) { return q.green; }),
                    mix([](RgbQuad q) { return q.blue; })));
    }
  }
  return out;
}

// Hard edges everywhere: random blocks of one to three pixels, the worst a
// page can do to an inverse.
CxImage Blocks(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  CxImage page;
  page.Create(w, h, 24);
  for (int y = 0; y < h; y += 1 + static_cast<int>(random() % 3)) {
    for (int x = 0; x < w;) {
      const int bw = 1 + static_cast<int>(random() % 3);
      const Color c =
          MakeColor(static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                    static_cast<std::uint8_t>(random()));
      for (int v = y; v < std::min(h, y + 3); ++v)
        for (int u = x; u < std::min(w, x + bw); ++u) page.WritePixel(u, h - 1 - v, c);
      x += bw;
    }
  }
  return page;
}

int MaxDifference(const CxImage& a, const CxImage& b, int l, int t, int r, int bottom) {
  int worst = 0;
  for (int y = t; y <= bottom; ++y) {
    for (int x = l; x <= r; ++x) {
      const RgbQuad p = a.ReadPixel(x, a.Height() - 1 - y);
      const RgbQuad q = b.ReadPixel(x - l, b.Height() - 1 - (y - t));
      worst = std::max(
          {worst, std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
    }
  }
  return worst;
}

// The page's own pixels come back from its stretched picture at every scale
// of 1 or more, whatever the page origin's place on the device.
TEST(Unstretch, GivesBackThePagePixels) {
  struct Case {
    double scale;
    Point origin;
  };
  const Case cases[] = {{1.0, {0, 0}},       {1.25, {10, 105}},  {1.5, {12, 126}},
                        {1.75, {14, 147}},   {2.0, {16, 168}},   {2.5, {20, 210}},
                        {3.0, {24, 252}},    {7.0 / 6, {9, 98}}, {1.1, {8, 92}},
                        {60.0 / 51, {3, 7}}, {1.925, {15, 162}}};
  const CxImage page = Blocks(90, 70, 7);
  for (const Case& c : cases) {
    const Size device{c.origin.x + static_cast<int>(std::ceil(90 * c.scale)) + 9,
                      c.origin.y + static_cast<int>(std::ceil(70 * c.scale)) + 9};
    const CxImage stretched = Stretch(page, c.scale, c.origin, device);
    const PageMapping m = MappingFromPageOrigin(c.scale, c.origin);
    // Page pixel 0 of the page area, in the mapping's page pixels.
    const Point first = m.ToPage(c.origin);
    EXPECT_NEAR(m.DeviceX(first.x), c.origin.x + 0.5 * c.scale - 0.5, 1e-9) << c.scale;
    // A region inside the page, and one that reaches its edges.
    for (int inset : {5, 0}) {
      const Bitmap back = UnstretchRegion(stretched, m, first.x + inset, first.y + inset,
                                          first.x + 89 - inset, first.y + 69 - inset);
      ASSERT_NE(back, nullptr);
      const int worst = MaxDifference(page, *back, inset, inset, 89 - inset, 69 - inset);
      EXPECT_LE(worst, 3) << "scale " << c.scale << " inset " << inset;
    }
  }
}

TEST(Unstretch, RefusesWhatItCannotMake) {
  CxImage empty;
  EXPECT_EQ(UnstretchRegion(empty, {}, 0, 0, 5, 5), nullptr);
  const CxImage page = Blocks(10, 10, 1);
  EXPECT_EQ(UnstretchRegion(page, {}, 5, 5, 4, 9), nullptr);
  EXPECT_EQ(UnstretchRegion(page, {0.0, 0, 0}, 0, 0, 5, 5), nullptr);
  // Far outside the picture: its edge, not a crash.
  EXPECT_NE(UnstretchRegion(page, {1.5, 0, 0}, 500, 500, 520, 510), nullptr);
  // A page picture too big to work on at once (a 4K window at scale 0.5 is
  // 7680 x 4320 page pixels) is refused, not asked of the allocator.
  const CxImage small = Blocks(64, 36, 4);
  EXPECT_EQ(UnstretchRegion(small, {1.0 / 120, 0, 0}, 0, 0, 7679, 4319), nullptr);
  EXPECT_EQ(UnstretchRegion(small, {0.5, 0, 0}, 0, 0, 19999, 19999), nullptr);
  // What a 4K window at scale 1 unstretches still is made.
  EXPECT_NE(UnstretchRegion(small, {1.0 / 60, 0, 0}, 0, 0, 3839, 2159), nullptr);
}

// Digits drawn a fraction of a device pixel off the phase measured elsewhere
// on the page come back in their two colours, at the phase they were drawn
// at, as long as it is within half a page pixel.
TEST(Unstretch, TwoColouredPartComesBackAtItsOwnPhase) {
  constexpr Color kWhite = MakeColor(255, 255, 255), kBlack = MakeColor(0, 0, 0);
  CxImage page;
  page.Create(60, 30, 24);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) page.WritePixel(x, y, kBlack);
  // 1, 4 and 1 of the score's large face: thin strokes close together.
  const std::vector<TableGlyph> glyphs = GlyphsOf(kFontSetScore);
  int x = 6;
  for (char digit : {'1', '4', '1'}) {
    const auto g = std::find_if(glyphs.begin() + 11, glyphs.end(),
                                [&](const TableGlyph& t) { return t.character == digit; });
    ASSERT_NE(g, glyphs.end());
    DrawGlyph(page, *g, x, 5, kWhite);
    x += g->Width() - 1;
  }
  struct Case {
    double scale;
    double offX, offY;  // where the part is drawn, off the mapping's origin
  };
  const Case cases[] = {
      {7.0 / 6, 1.0 / 12, 1.0 / 6}, {7.0 / 6, -1.0 / 6, 0.4}, {7.0 / 6, 0, 0},
      {1.25, 0.375, -0.25},         {1.5, -0.6, 0.2},         {2.5, 1.1, -0.9},
  };
  for (const Case& c : cases) {
    const std::string what = "scale " + std::to_string(c.scale) + " off " + std::to_string(c.offX) +
                             ", " + std::to_string(c.offY);
    const Origin at{4 + c.offX, 3 + c.offY};
    const Size device{static_cast<int>(std::ceil(60 * c.scale)) + 8,
                      static_cast<int>(std::ceil(30 * c.scale)) + 8};
    const CxImage stretched = Stretch(page, c.scale, at, device);
    const PageMapping m = MappingFromPageOrigin(c.scale, {4, 3});
    // The page's pixel 0 in the mapping's page pixels.
    const Point first = m.ToPage({4, 3});
    const int l = first.x + 2, t = first.y + 2, r = first.x + 57, b = first.y + 27;
    const Bitmap plain = UnstretchRegion(stretched, m, l, t, r, b);
    PageMapping used;
    const Bitmap back = UnstretchTwoColors(stretched, m, l, t, r, b, kWhite, kBlack, &used);
    ASSERT_NE(back, nullptr) << what;
    const int worst = MaxDifference(page, *back, 2, 2, 57, 27);
    EXPECT_LE(worst, 12) << what;
    EXPECT_NEAR(used.originX, m.originX + c.offX, c.scale / 32) << what;
    EXPECT_NEAR(used.originY, m.originY + c.offY, c.scale / 32) << what;
    // The phase measured elsewhere smears the strokes wherever it is off.
    if (c.offX != 0 || c.offY != 0) {
      EXPECT_GT(MaxDifference(page, *plain, 2, 2, 57, 27), 2 * worst) << what;
    }
  }
}

// Boxes hold every pixel that differs, and no more than its neighbourhood:
// blobs far apart stay apart, near ones are joined.
TEST(ChangedAreas, BoxEveryDifference) {
  const CxImage before = Blocks(300, 200, 5);
  auto covered = [](const std::vector<Rect>& boxes, int x, int y) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const Rect& r) {
      return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    });
  };
  struct Case {
    const char* name;
    std::vector<Point> changes;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"nothing", {}, 0},
      {"one pixel", {{150, 100}}, 1},
      {"corners", {{0, 0}, {299, 199}}, 2},
      {"same rows, far apart", {{10, 50}, {11, 52}, {280, 51}}, 2},
      {"a few pixels apart", {{100, 100}, {108, 104}, {100, 112}}, 1},
      {"across a strip's edge", {{40, 15}, {40, 16}, {200, 31}, {200, 32}}, 2},
  };
  for (const Case& c : cases) {
    CxImage after = before;
    for (Point p : c.changes) {
      const RgbQuad q = after.ReadPixel(p.x, 199 - p.y);
      after.WritePixel(p.x, 199 - p.y, MakeColor(q.red ^ 1, q.green, q.blue));
    }
    const std::vector<Rect> boxes = ChangedAreas(before, after);
    EXPECT_EQ(boxes.size(), c.boxes) << c.name;
    long area = 0;
    for (const Rect& r : boxes) area += long{r.Width()} * r.Height();
    EXPECT_LE(area, 40L * 40L) << c.name;
    for (Point p : c.changes) EXPECT_TRUE(covered(boxes, p.x, p.y)) << c.name;
  }
  // A pixel whose first byte (blue) alone changed, the byte that ends a
  // 24-byte run counted from byte 64: its own box holds it.
  {
    CxImage after = before;
    const RgbQuad q = after.ReadPixel(29, 199 - 10);
    after.WritePixel(29, 199 - 10, MakeColor(q.red, q.green, q.blue ^ 1));
    const std::vector<Rect> boxes = ChangedAreas(before, after);
    EXPECT_TRUE(covered(boxes, 29, 10));
  }
  // Pictures that cannot be compared: all of the new one.
  const CxImage other = Blocks(301, 200, 5);
  EXPECT_EQ(ChangedAreas(before, other), (std::vector<Rect>{{0, 0, 301, 200}}));
}

// A capture written over the last one row by row: afterwards the picture is
// the new capture, whichever single byte of a row changed (the first, the
// last of a width that is no whole number of blocks, around the 48-byte skip
// and an eight-pixel block), and each change is boxed.
TEST(CaptureOverwrite, WritesEveryDifferenceAndBoxesIt) {
  const CxImage before = Blocks(301, 40, 5);
  for (int byte : {0, 2, 47, 48, 71, 72, 400, 3 * 301 - 24, 3 * 301 - 1}) {
    CxImage after = before;
    after.RowFromTop(21)[byte] ^= 0x40;
    after.RowFromTop(3)[byte] ^= 0x01;
    CxImage picture = before;
    CaptureOverwrite over(picture);
    for (int y = 0; y < after.Height(); ++y) over.Row(y, after.RowFromTop(y));
    EXPECT_EQ(over.RowsTaken(), 40);
    for (int y = 0; y < after.Height(); ++y) {
      ASSERT_EQ(std::memcmp(picture.RowFromTop(y), after.RowFromTop(y), 3 * 301), 0)
          << "byte " << byte << " row " << y;
    }
    const std::vector<Rect> boxes = over.Changed();
    for (int y : {3, 21}) {
      EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                              [&](const Rect& r) {
                                return byte / 3 >= r.left && byte / 3 < r.right && y >= r.top &&
                                       y < r.bottom;
                              }))
          << "byte " << byte << " row " << y;
    }
  }
}

// A page refreshed where its capture changed is the page made afresh, at
// every scale and wherever the change lies (edges and corners included).
TEST(Unstretch, RefreshedPageIsThePageMadeAfresh) {
  const CxImage before = Blocks(120, 90, 11);
  CxImage after = before;
  // Blocks of new colour: one at a corner, two in the same rows, one inside.
  const Rect changes[] = {{0, 0, 5, 4}, {20, 40, 26, 47}, {90, 41, 97, 44}, {55, 70, 60, 89}};
  std::mt19937 random(3);
  for (const Rect& r : changes) {
    const Color c =
        MakeColor(static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                  static_cast<std::uint8_t>(random()));
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) after.WritePixel(x, 89 - y, c);
  }
  for (double scale : {1.25, 1.5, 1.75, 7.0 / 6, 2.5}) {
    const Point origin{7, 31};
    const Size device{origin.x + static_cast<int>(std::ceil(120 * scale)) + 5,
                      origin.y + static_cast<int>(std::ceil(90 * scale)) + 5};
    const CxImage was = Stretch(before, scale, origin, device);
    const CxImage now = Stretch(after, scale, origin, device);
    const PageMapping m = MappingFromPageOrigin(scale, origin);
    const Bitmap page = UnstretchPage(was, m);
    const Bitmap afresh = UnstretchPage(now, m);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(afresh, nullptr);
    RefreshUnstretched(was, now, m, page.get());
    EXPECT_LE(MaxDifference(*afresh, *page, 0, 0, page->Width() - 1, page->Height() - 1), 1)
        << scale;
    // And the page's own new pixels came back.
    const Point first = m.ToPage(origin);
    const Bitmap back = CopyRegion(*page, first.x, first.y, 120, 90);
    EXPECT_LE(MaxDifference(after, *back, 0, 0, 119, 89), 3) << scale;
  }
}

TEST(PageScales, HoldTheDisplayAndZoomPairs) {
  const std::vector<double>& scales = PlausiblePageScales();
  auto has = [&](double s) {
    return std::any_of(scales.begin(), scales.end(),
                       [&](double v) { return std::abs(v - s) < 1e-9; });
  };
  for (double s : {0.5, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 1.75 * 2 / 3, 1.75 * 1.1, 1.5 * 0.9,
                   60.0 / 51, 2.25 * 0.8}) {
    EXPECT_TRUE(has(s)) << s;
  }
  EXPECT_FALSE(has(0.45));
  EXPECT_FALSE(has(3.1));
  EXPECT_TRUE(std::is_sorted(scales.begin(), scales.end()));
}

// A picture found at the scale it was stretched to, where the stretch put it.
TEST(FindTemplateAtAnyScale, FindsTheStretchedPicture) {
  const CxImage page = Blocks(120, 100, 3);
  // The template: a piece of the page with a few flat blocks in it.
  CxImage tpl;
  tpl.Create(19, 19, 24);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 19; ++x) {
      const RgbQuad q = page.ReadPixel(50 + x, page.Height() - 1 - (40 + y));
      tpl.WritePixel(x, 18 - y, MakeColor(q.red, q.green, q.blue));
    }
  // Flat areas are what the search holds on to: paint some in.
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 8; ++x) tpl.WritePixel(x, 18 - y, MakeColor(200, 30, 30));
  for (int y = 10; y < 17; ++y)
    for (int x = 9; x < 17; ++x) tpl.WritePixel(x, 18 - y, MakeColor(30, 200, 90));
  CxImage withTpl = page;
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 19; ++x) {
      const RgbQuad q = tpl.ReadPixel(x, 18 - y);
      withTpl.WritePixel(50 + x, withTpl.Height() - 1 - (40 + y),
                         MakeColor(q.red, q.green, q.blue));
    }
  for (double scale : {0.5, 1.25, 1.5, 2.0, 3.0}) {
    const Size device{static_cast<int>(120 * scale), static_cast<int>(100 * scale)};
    const CxImage stretched = Stretch(withTpl, scale, {0, 0}, device);
    ScaledMatch match;
    std::vector<double> scales;
    for (double s = 0.5; s <= 3.05; s *= 1.07) scales.push_back(s);
    ASSERT_TRUE(FindTemplateAtAnyScale(stretched, tpl, scales, 0, 0, device.width - 1,
                                       device.height - 1, 40, 25, &match))
        << scale;
    const double cx = (59 + 0.5) * scale - 0.5, cy = (49 + 0.5) * scale - 0.5;
    EXPECT_LE(std::abs(match.centre.x - cx), 1.5 * scale) << scale;
    EXPECT_LE(std::abs(match.centre.y - cy), 1.5 * scale) << scale;
    EXPECT_LE(std::abs(std::log(match.scale / scale)), 0.05) << scale;
  }
}

}  // namespace
