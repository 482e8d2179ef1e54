#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace {

constexpr Color kBlack = MakeColor(0, 0, 0);
constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kGreen = MakeColor(0, 200, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);
constexpr Color kGrey = MakeColor(90, 90, 90);

WindowParams Params(Rect rect, Color background) {
  WindowParams params;
  params.className = "Paint";
  params.rect = rect;
  params.background = background;
  return params;
}

// Image coordinates from the top.
Color At(const CxImage& img, int x, int y) {
  const RgbQuad q = img.ReadPixel(x, img.Height() - 1 - y);
  return MakeColor(q.red, q.green, q.blue);
}

TEST(FakeCapture, ComposesWindowsBackToFrontAndClipsChildren) {
  FakeDesktop d({400, 300});
  d.SetDesktopColor(kGrey);
  FakeWindow& back = d.AddWindow(Params({0, 0, 100, 100}, kRed));
  FakeWindow& front = d.AddWindow(Params({50, 50, 150, 150}, kBlue));
  // Sticks out of its parent by 10 pixels on the right.
  d.AddChild(front, Params({60, 0, 110, 20}, kGreen));

  CxImage shot;
  ASSERT_TRUE(d.CaptureScreen(40, 40, 130, 130, &shot));
  ASSERT_EQ(shot.Width(), 130);
  const struct {
    Point screen;
    Color expected;
  } cases[] = {
      {{45, 45}, kRed},     // back, uncovered
      {{60, 60}, kBlue},    // back covered by front
      {{99, 99}, kBlue},    //
      {{120, 120}, kBlue},  // front alone
      {{115, 55}, kGreen},  // the child
      {{149, 55}, kGreen},  // last column of the parent
      {{155, 55}, kGrey},   // the child's part outside its parent is clipped
      {{120, 45}, kGrey},   // desktop
  };
  for (const auto& c : cases) {
    EXPECT_EQ(At(shot, c.screen.x - 40, c.screen.y - 40), c.expected)
        << c.screen.x << "," << c.screen.y;
  }

  d.BringToFront(back);
  EXPECT_EQ(d.PixelAt({60, 60}), kRed);
  back.SetMinimized(true);
  EXPECT_EQ(d.PixelAt({60, 60}), kBlue);
  front.SetVisible(false);
  EXPECT_EQ(d.PixelAt({60, 60}), kGrey);
}

TEST(FakeCapture, OnlyMonitorsHavePixels) {
  // A monitor left of the primary and one above it: the virtual screen's
  // bounding box has corners that no monitor shows.
  FakeDesktop d({800, 600});
  d.AddMonitor({-640, 0, 0, 480});
  d.AddMonitor({0, -300, 400, 0});
  d.SetDesktopColor(kGrey);
  EXPECT_EQ(d.VirtualScreen(), (Rect{-640, -300, 800, 600}));
  EXPECT_EQ(d.PrimaryScreenSize(), (Size{800, 600}));
  d.AddWindow(Params({-700, -50, 100, 700}, kRed));  // spans every monitor and the gaps

  const struct {
    Point screen;
    Color expected;
  } cases[] = {
      {{-600, 100}, kRed},    // left monitor
      {{50, -10}, kRed},      // monitor above
      {{50, 10}, kRed},       // primary
      {{-600, 500}, kBlack},  // below the left monitor
      {{-10, -10}, kBlack},   // the corner between
      {{500, -10}, kBlack},   // right of the upper monitor
      {{200, 10}, kGrey},     // primary, no window
      {{5000, 5000}, kBlack},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.PixelAt(c.screen), c.expected) << c.screen.x << "," << c.screen.y;
  }
}

// Rows handed over one at a time are the capture's rows, each once, top
// first, whatever the height (bands of the composition end anywhere); and a
// capture into a picture that held something else leaves none of it.
TEST(FakeCapture, RowsHandedOverAreTheCapture) {
  FakeDesktop d({300, 200});
  d.AddMonitor({-200, 40, 0, 140});
  d.SetDesktopColor(kGrey);
  d.AddWindow(Params({-150, 20, 120, 90}, kRed));
  FakeWindow& front = d.AddWindow(Params({60, 50, 200, 180}, kBlue));
  d.AddChild(front, Params({80, 60, 250, 70}, kGreen));
  struct Rows : CaptureRowSink {
    CxImage picture;
    std::vector<int> order;
    void Row(std::int32_t y, const std::uint8_t* bgr) override {
      order.push_back(y);
      std::memcpy(picture.RowFromTop(y), bgr, 3 * static_cast<std::size_t>(picture.Width()));
    }
  };
  const Rect areas[] = {{-180, 10, 250, 190},
                        {0, 0, 300, 1},
                        {70, 55, 190, 71},
                        {-10, 30, 100, 47},
                        {100, 100, 130, 137}};
  for (const Rect& a : areas) {
    CxImage whole;
    ASSERT_TRUE(whole.Create(a.Width(), a.Height(), 24));
    for (int y = 0; y < a.Height(); ++y) std::memset(whole.RowFromTop(y), 0xEE, 3u * a.Width());
    ASSERT_TRUE(d.CaptureScreen(a.left, a.top, a.Width(), a.Height(), &whole));
    Rows rows;
    ASSERT_TRUE(rows.picture.Create(a.Width(), a.Height(), 24));
    ASSERT_TRUE(d.CaptureScreenRows(a.left, a.top, a.Width(), a.Height(), &rows));
    std::vector<int> expected(static_cast<std::size_t>(a.Height()));
    for (int y = 0; y < a.Height(); ++y) expected[static_cast<std::size_t>(y)] = y;
    EXPECT_EQ(rows.order, expected) << a.left << "," << a.top;
    for (int y = 0; y < a.Height(); ++y) {
      ASSERT_EQ(std::memcmp(rows.picture.RowFromTop(y), whole.RowFromTop(y), 3u * a.Width()), 0)
          << a.left << "," << a.top << " row " << y;
    }
    // Off every monitor is black in the capture made into an old picture.
    if (a.left < -10) {
      EXPECT_EQ(At(whole, 5, a.Height() - 5), kBlack);
    }
  }
  Rows none;
  EXPECT_FALSE(d.CaptureScreenRows(0, 0, 0, 10, &none));
  EXPECT_FALSE(d.CaptureScreenRows(0, 0, 10, 10, nullptr));
  EXPECT_TRUE(none.order.empty());
}

TEST(FakeCapture, PaintsOnlyWhenInvalid) {
  FakeDesktop d({200, 200});
  FakeWindow& w = d.AddWindow(Params({10, 10, 60, 60}, kRed));
  int paints = 0;
  w.SetPainter([&](CxImage& surface) {
    ++paints;
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x) surface.WritePixel(x, y, x < 25 ? kGreen : kBlue);
  });
  CxImage shot;
  ASSERT_TRUE(d.CaptureScreen(0, 0, 200, 200, &shot));
  ASSERT_TRUE(d.CaptureScreen(0, 0, 200, 200, &shot));
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(At(shot, 34, 20), kGreen);
  EXPECT_EQ(At(shot, 35, 20), kBlue);

  w.Invalidate();
  d.PixelAt({0, 0});
  EXPECT_EQ(paints, 1) << "a capture that misses the window does not paint it";
  d.PixelAt({20, 20});
  EXPECT_EQ(paints, 2);
  d.ResizeWindow(w.Handle(), 80, 80);
  EXPECT_EQ(d.PixelAt({80, 80}), kBlue);
  EXPECT_EQ(paints, 3);

  // Drawing straight on the surface shows until the next repaint.
  w.Surface().WritePixel(0, 79, kRed);  // top-left pixel of the window
  EXPECT_EQ(d.PixelAt({10, 10}), kRed);
}

TEST(FakeCapture, RefusesImpossibleRectangles) {
  FakeDesktop d({100, 100});
  CxImage shot;
  ASSERT_TRUE(d.CaptureScreen(0, 0, 10, 10, &shot));
  const struct {
    std::int32_t l, t, w, h;
  } bad[] = {{0, 0, 0, 10}, {0, 0, 10, -1}, {0, 0, 40000, 10}, {INT32_MAX - 5, 0, 10, 10}};
  for (const auto& b : bad) {
    EXPECT_FALSE(d.CaptureScreen(b.l, b.t, b.w, b.h, &shot)) << b.l << " " << b.w << " " << b.h;
    EXPECT_FALSE(shot.IsValid());
  }
  EXPECT_FALSE(d.CaptureScreen(0, 0, 10, 10, nullptr));
}

TEST(FakeCapture, OutlinesAreRecordedAndDrawnOnlyWhenAsked) {
  FakeDesktop d({100, 100});
  d.AddWindow(Params({0, 0, 100, 100}, kBlue));
  d.Sleep(7);
  d.DrawOutline(10, 20, 30, 40, kRed);
  ASSERT_EQ(d.Outlines().size(), 1u);
  EXPECT_EQ(d.Outlines()[0], (OutlineRecord{10, 20, 30, 40, kRed, 7}));
  EXPECT_EQ(d.PixelAt({10, 20}), kBlue);

  d.SetDrawOutlines(true);
  CxImage shot;
  ASSERT_TRUE(d.CaptureScreen(0, 0, 100, 100, &shot));
  for (Point p : {Point{10, 20}, Point{30, 40}, Point{20, 20}, Point{30, 30}, Point{10, 40}}) {
    EXPECT_EQ(At(shot, p.x, p.y), kRed) << p.x << "," << p.y;
  }
  EXPECT_EQ(At(shot, 20, 30), kBlue) << "inside stays";
  EXPECT_EQ(At(shot, 31, 40), kBlue) << "corners are inclusive, no further";
}

TEST(FakeCapture, WritesTheScreenAsBmp) {
  FakeDesktop d({64, 48});
  d.AddMonitor({-32, 0, 0, 48});
  d.AddWindow(Params({-10, 5, 20, 25}, kGreen));
  const std::string path = ::testing::TempDir() + "fake_screen.bmp";
  ASSERT_TRUE(d.WriteScreenBmp(path));
  CxImage read;
  ASSERT_TRUE(read.ReadBmp(path));
  std::remove(path.c_str());
  ASSERT_EQ(read.Width(), 96);
  ASSERT_EQ(read.Height(), 48);
  EXPECT_EQ(At(read, 22, 5), kGreen);   // screen (-10, 5)
  EXPECT_EQ(At(read, 51, 24), kGreen);  // screen (19, 24)
  EXPECT_EQ(At(read, 52, 24), kBlack);
}

}  // namespace
