// The reference game's drawing surface: a plain RGB raster with the few
// anti-aliased shapes, gradients and words its screens are made of. Kept
// apart from CxImage so that drawing never depends on the bitmap layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace quarro {

constexpr Color Rgb(std::uint32_t hex) {
  return MakeColor(static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                   static_cast<std::uint8_t>(hex));
}

// Mixes a into b: t = 0 gives b, t = 1 gives a.
Color Mix(Color a, Color b, float t);

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, Color fill);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Color Get(int x, int y) const;
  void Set(int x, int y, Color c);
  void Blend(int x, int y, Color c, float alpha);

  // Rectangles here are half-open: [left, right) x [top, bottom).
  void FillRect(int left, int top, int right, int bottom, Color c);
  void VerticalGradient(int left, int top, int right, int bottom, Color from, Color to);
  // Any shape given by an inside test, sampled 4 x 4 per pixel within the box.
  // A convex shape is sampled finely only where its edge crosses a pixel.
  void FillShape(float left, float top, float right, float bottom,
                 const std::function<bool(float, float)>& inside, Color c,
                 bool convex = false);
  void FillCircle(float cx, float cy, float r, Color c);
  void FillEllipse(float cx, float cy, float rx, float ry, Color c);
  void FillRing(float cx, float cy, float r, float width, Color c);
  void FillRoundRect(float left, float top, float right, float bottom, float radius, Color c);
  void FillPolygon(const std::vector<float>& xy, Color c);
  void Line(float x0, float y0, float x1, float y1, float width, Color c);
  // An arc of a circle between two angles in degrees, 0 = right, 90 = down.
  void Arc(float cx, float cy, float r, float a0, float a1, float width, Color c);
  void Star(float cx, float cy, float outer, float inner, Color c);

  // Words in the bundled sans-serif; y is the baseline. Sizes: 11, 13, 16,
  // 20, 28 pixels. Returns the advance.
  int Text(int x, int y, int size, std::string_view text, Color c, int spacing = 0);
  static int TextWidth(int size, std::string_view text, int spacing = 0);
  // Centred on x.
  void TextCentered(int x, int y, int size, std::string_view text, Color c, int spacing = 0);

  void Blit(const Canvas& from, int x, int y);
  Canvas Crop(int x, int y, int width, int height) const;
  // The picture stretched by scale into width x height pixels, as a browser
  // stretches a canvas: output pixel x samples the picture bilinearly at
  // (x + 0.5) / scale - 0.5, clamped to the edge pixels. The top-left corner
  // stays; scale 1 at the same size is an exact copy.
  Canvas Scaled(double scale, int width, int height) const;
  // The whole picture averaged down to width x height.
  Canvas Shrunk(int width, int height) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Color> pixels_;
};

}  // namespace quarro
