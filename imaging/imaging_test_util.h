// Small picture helpers for the imaging tests; coordinates from the top.
#pragma once

#include <functional>
#include <memory>

#include "imaging/analysis.h"

inline Color PixelAt(const CxImage& img, int x, int y) {
  const RgbQuad q = img.ReadPixel(x, img.Height() - 1 - y);
  return MakeColor(q.red, q.green, q.blue);
}

inline void SetPixel(CxImage& img, int x, int y, Color c) {
  img.WritePixel(x, img.Height() - 1 - y, c);
}

inline Bitmap Picture(int w, int h, const std::function<Color(int, int)>& color, int bpp = 24) {
  auto img = std::make_unique<CxImage>();
  if (!img->Create(w, h, bpp)) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(*img, x, y, color(x, y));
  return img;
}

inline Bitmap Filled(int w, int h, Color c) {
  return Picture(w, h, [c](int, int) { return c; });
}

// Draws src onto dst with its top-left at (x0, y0).
inline void Paste(CxImage& dst, const CxImage& src, int x0, int y0) {
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) SetPixel(dst, x0 + x, y0 + y, PixelAt(src, x, y));
}
