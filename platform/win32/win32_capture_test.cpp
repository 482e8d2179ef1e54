#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/cximage.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_test_windows.h"

namespace {

using win32_test::TestPattern;
using win32_test::TestWindow;

// Pixel (x, y) counted from the top, as a Color.
Color PixelAt(const CxImage& image, int x, int y) {
  const std::uint8_t* row = image.RowFromTop(y);
  const std::uint8_t* p = row + 3 * x;
  return MakeColor(p[2], p[1], p[0]);
}

class Win32Capture : public ::testing::Test {
 protected:
  // A painted window at `rect` (screen coordinates), shown and drawn.
  std::unique_ptr<TestWindow> PaintedWindow(RECT rect) {
    TestWindow::Options o;
    o.className = L"MimboPattern";
    o.title = L"pattern";
    o.rect = rect;
    o.style = WS_POPUP | WS_VISIBLE;
    o.exStyle = WS_EX_TOPMOST;
    o.pattern = TestPattern;
    auto w = std::make_unique<TestWindow>(o);
    UpdateWindow(w->hwnd());
    // Wine shows a window's surface on the screen a little after painting.
    win32_test::PumpUntil(*desktop, [&] { return w->paints() > 0; });
    win32_test::PumpFor(*desktop, 50);
    return w;
  }

  // Compares a capture of the screen rectangle (left, top, width x height)
  // with what the window at `window` shows there: the pattern inside the
  // window and on the screen, black off the screen.
  void ExpectCapture(int left, int top, int width, int height, RECT window) {
    CxImage image;
    ASSERT_TRUE(desktop->CaptureScreen(left, top, width, height, &image));
    ASSERT_EQ(image.Width(), width);
    ASSERT_EQ(image.Height(), height);
    ASSERT_EQ(image.BitsPerPixel(), 24);
    const Rect screen = desktop->VirtualScreen();
    std::vector<std::string> wrong;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int sx = left + x;
        const int sy = top + y;
        const bool onScreen =
            sx >= screen.left && sx < screen.right && sy >= screen.top && sy < screen.bottom;
        const bool inWindow =
            sx >= window.left && sx < window.right && sy >= window.top && sy < window.bottom;
        if (onScreen && !inWindow) continue;  // whatever else the screen shows
        const Color want = onScreen ? TestPattern(sx - window.left, sy - window.top) : 0;
        const Color got = PixelAt(image, x, y);
        if (got != want && wrong.size() < 5) {
          char text[80];
          std::snprintf(text, sizeof text, "(%d,%d): got %06X want %06X", sx, sy, got, want);
          wrong.emplace_back(text);
        }
      }
    }
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);

    // The same capture handed over a row at a time: each row once, top
    // first, as the picture has it.
    struct Rows : CaptureRowSink {
      const CxImage* whole = nullptr;
      int next = 0, wrongRows = 0;
      void Row(std::int32_t y, const std::uint8_t* bgr) override {
        if (y != next++ || std::memcmp(bgr, whole->RowFromTop(y), 3u * whole->Width()) != 0) {
          ++wrongRows;
        }
      }
    } rows;
    rows.whole = &image;
    ASSERT_TRUE(desktop->CaptureScreenRows(left, top, width, height, &rows));
    EXPECT_EQ(rows.next, height);
    EXPECT_EQ(rows.wrongRows, 0);
  }

  std::unique_ptr<Desktop> desktop = CreateWin32Desktop();
};

TEST_F(Win32Capture, PaintedPatternComesBackPixelForPixel) {
  const RECT window{40, 50, 104, 98};
  auto w = PaintedWindow(window);
  struct Case {
    int left, top, width, height;
  };
  // Whole window; an inner cut of odd width (row padding); one pixel.
  for (const Case& c : {Case{40, 50, 64, 48}, Case{51, 55, 21, 13}, Case{103, 97, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
    ExpectCapture(c.left, c.top, c.width, c.height, window);
  }
}

TEST_F(Win32Capture, PartsOffTheScreenComeBackBlack) {
  const Rect screen = desktop->VirtualScreen();
  struct Case {
    RECT window;
  };
  for (const Case& c : {Case{{screen.right - 30, 100, screen.right + 34, 148}},
                        Case{{screen.left - 20, 200, screen.left + 44, 248}},
                        Case{{300, screen.bottom - 10, 364, screen.bottom + 38}}}) {
    SCOPED_TRACE(testing::Message() << c.window.left << "," << c.window.top);
    auto w = PaintedWindow(c.window);
    ExpectCapture(c.window.left, c.window.top, 64, 48, c.window);
  }
  // Wholly off the screen: all black, and still an image.
  CxImage image;
  ASSERT_TRUE(desktop->CaptureScreen(screen.right + 100, 0, 8, 8, &image));
  EXPECT_EQ(PixelAt(image, 0, 0), 0u);
  EXPECT_EQ(PixelAt(image, 7, 7), 0u);
}

TEST_F(Win32Capture, NothingToCaptureLeavesTheImageEmpty) {
  CxImage image;
  ASSERT_TRUE(desktop->CaptureScreen(0, 0, 4, 4, &image));
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-5, 5}}) {
    EXPECT_FALSE(desktop->CaptureScreen(0, 0, w, h, &image));
    EXPECT_FALSE(image.IsValid());
  }
  EXPECT_FALSE(desktop->CaptureScreen(0, 0, 4, 4, nullptr));
  EXPECT_FALSE(desktop->CaptureScreenRows(0, 0, 0, 4, nullptr));
}

TEST_F(Win32Capture, OutlineIsDrawnOnTheScreen) {
  const RECT window{400, 300, 480, 360};
  auto w = PaintedWindow(window);
  const Color red = MakeColor(255, 0, 0);
  desktop->DrawOutline(410, 310, 450, 340, red);
  win32_test::PumpFor(*desktop, 50);
  CxImage image;
  ASSERT_TRUE(desktop->CaptureScreen(400, 300, 80, 60, &image));
  // Corners and edges (inclusive) in red; inside and outside untouched.
  for (auto [x, y] : {std::pair{410, 310}, std::pair{450, 310}, std::pair{450, 340},
                      std::pair{410, 340}, std::pair{430, 310}, std::pair{410, 325}}) {
    EXPECT_EQ(PixelAt(image, x - 400, y - 300), red) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{430, 325}, std::pair{409, 309}, std::pair{451, 341}}) {
    EXPECT_EQ(PixelAt(image, x - 400, y - 300), TestPattern(x - 400, y - 300)) << x << "," << y;
  }
}

}  // namespace
