// The page at a display scale and zoom: at one device pixel per CSS pixel the
// picture is the one the reader's templates were cut from, bit for bit; at
// any other scale it is the CSS-size picture stretched the way a browser
// stretches a canvas, and a drag aimed through the inverse mapping lands on
// the intended cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "game/browser_family.h"
#include "game/render.h"
#include "game/session.h"

namespace quarro {
namespace {

std::uint64_t Fingerprint(const Canvas& c) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<std::uint64_t>(c.Width()));
  mix(static_cast<std::uint64_t>(c.Height()));
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) mix(c.Get(x, y));
  }
  return h;
}

// Fingerprints of the pictures as they were before the page could be
// scaled: a change of the s = 1 path shows here first.
TEST(PageScale, OneToOneIsThePictureTheTemplatesCameFrom) {
  struct Case {
    Screen screen;
    Size page;
    int frameTop;
    std::uint64_t pinned;
  };
  const Case cases[] = {
      {Screen::Board, {kPageWidth, kPageHeight}, kFrameTop, 10130757114778233561ull},
      {Screen::PanelB, {kPageWidth, kPageHeight}, 74, 7751943386732545724ull},
      {Screen::Continue, {1000, 700}, 96, 6865014133047877528ull},
      {Screen::Lobby, {700, 500}, kFrameTop, 8733900989537444851ull},
  };
  for (const Case& c : cases) {
    View view{.screen = c.screen, .page = c.page, .frameTop = c.frameTop};
    EXPECT_EQ(Fingerprint(RenderWindow(TemplateGame(), view)), c.pinned)
        << ScreenName(c.screen) << " " << c.page.width << "x" << c.page.height;
  }
}

// The slow, obvious bilinear: every source pixel weighted by the tent around
// the sample point (clamped to the picture), summed.
Canvas ReferenceStretch(const Canvas& from, double s, int width, int height) {
  Canvas out(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double fx = std::clamp((x + 0.5) / s - 0.5, 0.0, from.Width() - 1.0);
      const double fy = std::clamp((y + 0.5) / s - 0.5, 0.0, from.Height() - 1.0);
      double r = 0, g = 0, b = 0;
      for (int v = 0; v < from.Height(); ++v) {
        for (int u = 0; u < from.Width(); ++u) {
          const double w =
              std::max(0.0, 1 - std::abs(u - fx)) * std::max(0.0, 1 - std::abs(v - fy));
          const Color c = from.Get(u, v);
          r += w * RedOf(c);
          g += w * GreenOf(c);
          b += w * BlueOf(c);
        }
      }
      auto ch = [](double v) { return static_cast<std::uint8_t>(std::lround(v)); };
      out.Set(x, y, MakeColor(ch(r), ch(g), ch(b)));
    }
  }
  return out;
}

TEST(PageScale, StretchIsBilinearThroughPixelCentres) {
  Canvas small(13, 9, 0);
  std::uint32_t seed = 12345;
  for (int y = 0; y < small.Height(); ++y) {
    for (int x = 0; x < small.Width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      small.Set(x, y, Rgb(seed >> 8));
    }
  }
  for (double s : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 0.75}) {
    // A little more than the stretched picture, so the clamped edge shows too.
    const int w = static_cast<int>(13 * s) + 2, h = static_cast<int>(9 * s) + 2;
    const Canvas fast = small.Scaled(s, w, h), slow = ReferenceStretch(small, s, w, h);
    // A value exactly half-way between two levels may round either way in
    // the two orders of summing; nothing else may differ.
    int worst = 0, differ = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Color a = fast.Get(x, y), b = slow.Get(x, y);
        worst = std::max({worst, std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                          std::abs(BlueOf(a) - BlueOf(b))});
        differ += a != b;
      }
    }
    EXPECT_LE(worst, 1) << "scale " << s;
    EXPECT_LE(differ, w * h / 20) << "scale " << s;
  }
}

// The figures the browsers have: Chrome's thirds, and Firefox's sixtieths
// that make 80 % at 125 %, 67 % at 150 % and 50 % at 200 % exactly 1:1.
TEST(PageScale, DisplayScaleTimesZoomAsEachFamilyRoundsIt) {
  struct Case {
    double displayScale;
    int zoom;
    bool sixtieths;
    double scale;
  };
  const Case cases[] = {
      {1.0, 100, false, 1.0},         {1.25, 80, false, 1.0},       {1.5, 67, false, 1.0},
      {2.0, 50, false, 1.0},          {1.25, 80, true, 1.0},        {1.5, 67, true, 1.0},
      {2.0, 50, true, 1.0},           {1.75, 100, false, 1.75},     {1.75, 100, true, 60.0 / 34},
      {1.0, 33, false, 1.0 / 3},      {1.0, 133, true, 4.0 / 3},    {1.5, 110, false, 1.65},
      {1.25, 90, true, 60.0 / 53},    {2.5, 120, true, 3.0},
  };
  for (const Case& c : cases) {
    const View view{.zoomPercent = c.zoom, .displayScale = c.displayScale,
                    .sixtieths = c.sixtieths};
    EXPECT_NEAR(PageScale(view), c.scale, 1e-12)
        << c.displayScale << " x " << c.zoom << (c.sixtieths ? " firefox" : "");
  }
}

// Where a zoom step makes the page one CSS pixel per device pixel on a scaled
// display, the page area is the 1:1 page exactly; only the frame is larger.
TEST(PageScale, TheOneToOneStepsShowTheOneToOnePage) {
  const Game game = TemplateGame();
  const Canvas one = RenderWindow(game, View{});
  struct Case {
    double displayScale;
    int zoom;
    bool sixtieths;
  };
  for (const Case& c : {Case{1.25, 80, false}, Case{1.5, 67, true}, Case{2.0, 50, false}}) {
    const View view{.zoomPercent = c.zoom, .displayScale = c.displayScale,
                    .sixtieths = c.sixtieths};
    ASSERT_EQ(PageScale(view), 1.0);
    const Canvas shot = RenderWindow(game, view);
    const Point o = PageOriginOf(view);
    int differ = 0;
    for (int y = 0; y < kPageHeight; ++y) {
      for (int x = 0; x < kPageWidth; ++x) {
        differ += shot.Get(o.x + x, o.y + y) != one.Get(kPageOrigin.x + x, kPageOrigin.y + y);
      }
    }
    EXPECT_EQ(differ, 0) << c.displayScale << " x " << c.zoom;
    EXPECT_EQ(o, (Point{static_cast<int>(std::lround(8 * c.displayScale)),
                        static_cast<int>(std::lround(kFrameTop * c.displayScale))}));
  }
}

// The view of a page sized to 848 x 600 CSS pixels at scale ds x zoom.
View GamePage(double ds, int zoom, BrowserFamily family, Screen screen = Screen::Board) {
  View view{.screen = screen, .zoomPercent = zoom, .frameTop = FrameTopOf(family),
            .displayScale = ds, .sixtieths = family == BrowserFamily::Firefox};
  const double s = PageScale(view);
  view.page = {static_cast<int>(std::lround(kPageWidth * s)),
               static_cast<int>(std::lround(kPageHeight * s))};
  return view;
}

// Where a CSS point of the 1:1 window (default frame) shows at the view's scale.
Point Shown(const View& view, Point window) {
  return ToWindowPoint(view, {double(window.x - kPageOrigin.x), double(window.y - kPageOrigin.y)});
}

// Each cell's points, where the stretched picture shows them, hit that cell:
// its centre and the corners of its box a CSS pixel in; a drag between two
// cells is the move between them.
TEST(PageScale, DragsOnTheStretchedPageLandOnTheIntendedCells) {
  for (BrowserFamily family : kBrowserFamilies) {
    for (double ds : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5}) {
      for (int zoom : {90, 100, 110}) {
        const View view = GamePage(ds, zoom, family);
        const std::string what = BrowserFamilyName(family) + " " + std::to_string(ds) + " x " +
                                 std::to_string(zoom);
        int wrong = 0;
        for (int pos = 0; pos < kColumns * kRows; ++pos) {
          const Point c = CellPoint(pos % kColumns, pos / kColumns);
          for (Point d : {Point{0, 0}, Point{-21, -17}, Point{21, -17}, Point{-21, 25},
                          Point{21, 25}}) {
            wrong += CellAt(view, Shown(view, {c.x + d.x, c.y + d.y})) != pos;
          }
        }
        EXPECT_EQ(wrong, 0) << what;
        // Two CSS pixels left of the board is no cell.
        const Point c = CellPoint(0, 3);
        EXPECT_EQ(CellAt(view, Shown(view, {c.x - 24, c.y})), -1) << what;

        Session session(SessionOptions{.seed = 9,
                                       .zoomPercent = zoom,
                                       .page = view.page,
                                       .frameTop = view.frameTop,
                                       .displayScale = ds,
                                       .defaultZoom = zoom,
                                       .family = family});
        ASSERT_EQ(PageScale(session.CurrentView()), PageScale(view)) << what;
        const int from = 90, to = 91;
        const Point a = CellPoint(from % kColumns, from / kColumns);
        const Point b = CellPoint(to % kColumns, to / kColumns);
        session.Press(Shown(view, {a.x - 20, a.y + 24}));
        session.Release(Shown(view, {b.x + 20, b.y - 16}));
        ASSERT_FALSE(session.Events().empty()) << what;
        EXPECT_EQ(session.Events().back().from, from) << what;
        EXPECT_EQ(session.Events().back().to, to) << what;
      }
    }
  }
}

// The red round button's centre as the picture shows it, mapped back through
// the convention, is where the 1:1 picture has it: the renderer and the
// mapping agree to within a CSS pixel (the smoothing pulls the thresholded
// face towards its lighter side), frame and page origin included.
TEST(PageScale, PictureAndMappingAgree) {
  const Game game = TemplateGame();
  for (double ds : {1.0, 1.25, 1.5, 2.0}) {
    for (int zoom : {90, 110}) {
      const View view = GamePage(ds, zoom, BrowserFamily::Chrome);
      const Canvas shot = RenderWindow(game, view);
      const Size outer = WindowSizeOf(view);
      ASSERT_EQ(shot.Width(), outer.width);
      ASSERT_EQ(shot.Height(), outer.height);
      // Centroid of the button's face colour, in CSS page points.
      const Point near = Shown(view, kBoardAnchor);
      const int r = static_cast<int>(40 * PageScale(view));
      double sx = 0, sy = 0, n = 0;
      for (int y = near.y - r; y <= near.y + r; ++y) {
        for (int x = near.x - r; x <= near.x + r; ++x) {
          const Color c = shot.Get(x, y);
          if (std::abs(RedOf(c) - 0xD9) + std::abs(GreenOf(c) - 0x2B) +
                  std::abs(BlueOf(c) - 0x2B) > 12) {
            continue;
          }
          const PagePoint p = ToPagePoint(view, {x, y});
          sx += p.x;
          sy += p.y;
          ++n;
        }
      }
      // The same at 1:1.
      const Canvas one = RenderWindow(game, View{});
      double ox = 0, oy = 0, m = 0;
      for (int y = kBoardAnchor.y - 40; y <= kBoardAnchor.y + 40; ++y) {
        for (int x = kBoardAnchor.x - 40; x <= kBoardAnchor.x + 40; ++x) {
          const Color c = one.Get(x, y);
          if (std::abs(RedOf(c) - 0xD9) + std::abs(GreenOf(c) - 0x2B) +
                  std::abs(BlueOf(c) - 0x2B) > 12) {
            continue;
          }
          ox += x - kPageOrigin.x;
          oy += y - kPageOrigin.y;
          ++m;
        }
      }
      ASSERT_GT(n, 0) << ds << " x " << zoom;
      EXPECT_NEAR(sx / n, ox / m, 1.0) << ds << " x " << zoom;
      EXPECT_NEAR(sy / n, oy / m, 1.0) << ds << " x " << zoom;
    }
  }
}

}  // namespace
}  // namespace quarro
