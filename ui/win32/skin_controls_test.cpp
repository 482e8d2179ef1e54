// Transparent drawing and the off-screen bitmap conversions, on memory
// device contexts.
#include <gtest/gtest.h>

#include "imaging/analysis.h"
#include "ui/win32/skin_controls.h"

namespace {

// Draws the marker on a plain blue surface and checks each of its pixels: white ones must leave
// the blue, others must show the picture's exact colour. The exact comparison needs a screen
// format with 8 bits per channel.
TEST(CTransBmp, WhiteKeepsTheDestinationEverythingElseShows) {
  // The arrow marker: red on white.
  const Bitmap arrow = LoadBitmapResource(158);
  ASSERT_TRUE(arrow);
  ui::CTransBmp marker(ui::CreateBitmapFromImage(arrow.get()));
  ASSERT_EQ(marker.Size().cx, 23);
  ASSERT_EQ(marker.Size().cy, 23);

  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context because a new memory context holds a monochrome bitmap, and a
  // bitmap compatible with that would have no colours.
  const HBITMAP target = CreateCompatibleBitmap(screen, 40, 40);
  ReleaseDC(nullptr, screen);
  const HGDIOBJ old = SelectObject(dc, target);
  const HBRUSH blue = CreateSolidBrush(RGB(10, 20, 200));
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, blue);
  DeleteObject(blue);

  marker.DrawTransparent(dc, 5, 7);
  int shown = 0, kept = 0;
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 23; ++x) {
      // ReadPixel counts rows from the bottom while GetPixel counts from the top, so y = 0 reads
      // row 22.
      const RgbQuad src = arrow->ReadPixel(x, 22 - y);
      const COLORREF got = GetPixel(dc, 5 + x, 7 + y);
      if (src.red == 255 && src.green == 255 && src.blue == 255) {
        EXPECT_EQ(got, RGB(10, 20, 200)) << x << "," << y;
        ++kept;
      } else {
        EXPECT_EQ(got, RGB(src.red, src.green, src.blue)) << x << "," << y;
        ++shown;
      }
    }
  }
  // Guards against a picture that is all white or has no white, where one of the two branches
  // would go unchecked.
  EXPECT_GT(shown, 50);
  EXPECT_GT(kept, 50);
  // Outside the picture nothing changed.
  EXPECT_EQ(GetPixel(dc, 4, 7), RGB(10, 20, 200));
  // The picture covers columns 5 to 27 and rows 7 to 29, so this point lies just right of its last
  // pixel.
  EXPECT_EQ(GetPixel(dc, 28, 29), RGB(10, 20, 200));

  // The mask is 1 exactly where the picture is white.
  const HBITMAP mask = marker.CreateMask();
  const HDC maskDc = CreateCompatibleDC(nullptr);
  const HGDIOBJ oldMask = SelectObject(maskDc, mask);
  for (int y = 0; y < 23; y += 5) {
    for (int x = 0; x < 23; x += 3) {
      const RgbQuad src = arrow->ReadPixel(x, 22 - y);
      const bool white = src.red == 255 && src.green == 255 && src.blue == 255;
      EXPECT_EQ(GetPixel(maskDc, x, y) == RGB(255, 255, 255), white) << x << "," << y;
    }
  }
  SelectObject(maskDc, oldMask);
  DeleteDC(maskDc);
  DeleteObject(mask);

  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

}  // namespace
