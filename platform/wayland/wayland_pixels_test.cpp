#include "platform/wayland/wayland_pixels.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>
#include <vector>

#include "imaging/cximage.h"

namespace wayland {
namespace {

constexpr std::uint32_t kXbgr8888 = 0x34324258;  // 'XB24'
constexpr std::uint32_t kRgb565 = 0x36314752;    // 'RG16'

// A 4 x 3 frame whose pixel (x, y) has red 10x + y, green 100 + y, blue 200 + x,
// laid out as the format says, with a padded stride and y-inverted on demand.
std::vector<std::uint8_t> MakeFrame(FrameFormat format, bool yInvert, int stride) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(stride) * 3, 0xEE);
  for (int y = 0; y < 3; ++y) {
    const int row = yInvert ? 2 - y : y;
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* p = frame.data() + row * stride + 4 * x;
      const std::uint8_t red = static_cast<std::uint8_t>(10 * x + y);
      const std::uint8_t blue = static_cast<std::uint8_t>(200 + x);
      p[0] = format == FrameFormat::Xrgb ? blue : red;
      p[1] = static_cast<std::uint8_t>(100 + y);
      p[2] = format == FrameFormat::Xrgb ? red : blue;
      p[3] = 0x7F;  // pad or alpha: never read
    }
  }
  return frame;
}

// The image's pixel as (red, green, blue).
std::array<int, 3> At(CxImage& image, int x, int y) {
  const std::uint8_t* p = image.RowFromTop(y) + 3 * x;
  return {p[2], p[1], p[0]};
}

TEST(WaylandPixels, FormatsOfACopiedFrame) {
  EXPECT_EQ(FrameFormatOf(0), FrameFormat::Xrgb);  // ARGB8888
  EXPECT_EQ(FrameFormatOf(1), FrameFormat::Xrgb);  // XRGB8888
  EXPECT_EQ(FrameFormatOf(kXbgr8888), FrameFormat::Xbgr);
  EXPECT_EQ(FrameFormatOf(kRgb565), FrameFormat::Unsupported);
}

TEST(WaylandPixels, FrameCopiedUnderTheCaptureRectangle) {
  struct Case {
    FrameFormat format;
    bool yInvert;
    int left, top;  // the capture's top-left on the frame
  };
  const Case cases[] = {
      {FrameFormat::Xrgb, false, 0, 0},   {FrameFormat::Xbgr, false, 0, 0},
      {FrameFormat::Xrgb, true, 0, 0},    {FrameFormat::Xbgr, true, 1, 1},
      {FrameFormat::Xrgb, false, -1, -2}, {FrameFormat::Xrgb, false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << " invert "
                                    << c.yInvert << " at " << c.left << "," << c.top);
    const std::vector<std::uint8_t> frame = MakeFrame(c.format, c.yInvert, 20);
    CxImage image;
    ASSERT_TRUE(image.Create(3, 3, 24));
    for (int y = 0; y < 3; ++y) std::fill_n(image.RowFromTop(y), 9, std::uint8_t{1});
    CopyFrame(frame.data(), 4, 3, 20, c.format, c.yInvert, c.left, c.top, &image);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        const int fx = c.left + x, fy = c.top + y;
        const bool inside = fx >= 0 && fx < 4 && fy >= 0 && fy < 3;
        const std::array<int, 3> want = inside
                                            ? std::array<int, 3>{10 * fx + fy, 100 + fy, 200 + fx}
                                            : std::array<int, 3>{1, 1, 1};  // left as it was
        EXPECT_EQ(At(image, x, y), want) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(WaylandPixels, NothingCopiedFromAnUnsupportedFormatOrOffTheFrame) {
  const std::vector<std::uint8_t> frame = MakeFrame(FrameFormat::Xrgb, false, 16);
  CxImage image;
  ASSERT_TRUE(image.Create(2, 2, 24));
  for (int y = 0; y < 2; ++y) std::fill_n(image.RowFromTop(y), 6, std::uint8_t{9});
  CopyFrame(frame.data(), 4, 3, 16, FrameFormat::Unsupported, false, 0, 0, &image);
  CopyFrame(frame.data(), 4, 3, 16, FrameFormat::Xrgb, false, 4, 0, &image);
  CopyFrame(frame.data(), 4, 3, 16, FrameFormat::Xrgb, false, -2, -2, &image);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(At(image, x, y), (std::array<int, 3>{9, 9, 9}));
  }
}

TEST(WaylandPixels, KeysTheProgramSends) {
  struct Case {
    int virtualKey;
    std::uint32_t sym;
  };
  const Case cases[] = {
      {0x11, XKB_KEY_Control_L}, {'0', XKB_KEY_0}, {0xBB, XKB_KEY_equal},
      {0xBD, XKB_KEY_minus},     {'Q', XKB_KEY_q}, {0x13, XKB_KEY_Pause},
      {0x7B, XKB_KEY_F12},       {0x5B, 0},  // the Windows key: not sent
  };
  for (const Case& c : cases) EXPECT_EQ(KeySymOf(c.virtualKey), c.sym) << c.virtualKey;
}

TEST(WaylandPixels, AbsoluteMovesOverTheScreen) {
  const Rect screen{0, 0, 1280, 800};
  EXPECT_EQ(AbsolutePoint(0, 0, screen), (Point{0, 0}));
  EXPECT_EQ(AbsolutePoint(65535, 65535, screen), (Point{1279, 799}));
  // The centre of pixel (640, 400), as the executor asks for it.
  EXPECT_EQ(AbsolutePoint((640 * 65536 + 32768) / 1280, (400 * 65536 + 32768) / 800, screen),
            (Point{640, 400}));
  EXPECT_EQ(AbsolutePoint(-5, 70000, screen), (Point{0, 799}));
}

}  // namespace
}  // namespace wayland
