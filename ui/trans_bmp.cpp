/*
 * Copies pictures onto a canvas pixel by pixel, with coordinates counted from the top. Both public
 * functions first clip their loops to the canvas, then read through PixelFromTop and write through
 * PutFromTop, the two places where rows are turned over. They differ in how they treat a source
 * pixel: CopyBlock writes black where the source has none, while DrawTransparent leaves the canvas
 * alone where the picture is white.
 */
#include "ui/trans_bmp.h"

#include <algorithm>

namespace {

// Reads through the colour table, so any depth of source works; y from the top.
RgbQuad PixelFromTop(const CxImage& image, std::int32_t x, std::int32_t y) {
  // Rows count from the bottom here: in a picture 10 high, y 0 becomes row 9.
  return image.ReadPixel(x, image.Height() - 1 - y);
}

void PutFromTop(CxImage* canvas, std::int32_t x, std::int32_t y, RgbQuad p) {
  canvas->WritePixel(x, canvas->Height() - 1 - y, MakeColor(p.red, p.green, p.blue));
}

bool Inside(const CxImage& image, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < image.Width() && y < image.Height();
}

}  // namespace

void CopyBlock(CxImage* canvas, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, const CxImage& source, std::int32_t srcX, std::int32_t srcY) {
  if (!canvas || !canvas->IsValid()) return;
  // Only the part that lands on the canvas matters.
  const std::int32_t dx0 = std::max(0, -x), dy0 = std::max(0, -y);
  const std::int32_t dx1 = std::min(width, canvas->Width() - x);
  const std::int32_t dy1 = std::min(height, canvas->Height() - y);
  for (std::int32_t dy = dy0; dy < dy1; ++dy) {
    for (std::int32_t dx = dx0; dx < dx1; ++dx) {
      const std::int32_t sx = srcX + dx, sy = srcY + dy;
      // An invalid source is not an error: the block is painted black.
      const RgbQuad p =
          source.IsValid() && Inside(source, sx, sy) ? PixelFromTop(source, sx, sy) : RgbQuad{};
      PutFromTop(canvas, x + dx, y + dy, p);
    }
  }
}

void DrawTransparent(CxImage* canvas, const CxImage& image, std::int32_t x, std::int32_t y) {
  if (!canvas || !canvas->IsValid() || !image.IsValid()) return;
  // The sums are 64-bit because negating the lowest 32-bit x would overflow. With x = -5 drawing
  // starts at picture column 5.
  const std::int64_t x0 = std::max<std::int64_t>(0, -std::int64_t{x});
  const std::int64_t y0 = std::max<std::int64_t>(0, -std::int64_t{y});
  const std::int64_t x1 = std::min<std::int64_t>(image.Width(), std::int64_t{canvas->Width()} - x);
  const std::int64_t y1 =
      std::min<std::int64_t>(image.Height(), std::int64_t{canvas->Height()} - y);
  for (std::int64_t iy = y0; iy < y1; ++iy) {
    for (std::int64_t ix = x0; ix < x1; ++ix) {
      const RgbQuad p =
          PixelFromTop(image, static_cast<std::int32_t>(ix), static_cast<std::int32_t>(iy));
      if (IsTransparentWhite(p)) continue;
      PutFromTop(canvas, static_cast<std::int32_t>(x + ix), static_cast<std::int32_t>(y + iy), p);
    }
  }
}
