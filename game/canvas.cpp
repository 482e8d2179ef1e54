/*
 * Draws into an array of colours in memory: antialiased shapes, glyph text, copies and resampled
 * images. Each shape method supplies a bounding box and an inside test, and Shade turns the two
 * into pixel coverage that is blended over what is already there, so later drawing covers earlier
 * drawing. Shapes and text end in Set or Blend, which ignore points off the canvas, so callers may
 * draw partly outside it. The methods that return a Canvas leave their source unchanged.
 */
#include "game/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarro {

namespace {

// The map holds one letter per pixel, row by row: 'a' is no ink and 'p', 15 letters on, is full
// ink. left is counted rightwards from the pen and top upwards from the text's y.
struct GlyphRecord {
  int size;
  int ch;
  int left;
  int top;
  int width;
  int height;
  int advance;
  const char* map;
};

constexpr GlyphRecord kGlyphs[] = {
#include "game/font_data.inc"
};

const GlyphRecord* FindGlyph(int size, char ch) {
  for (const GlyphRecord& g : kGlyphs) {
    // The cast keeps a byte above 127 from comparing as a negative number where char is signed.
    if (g.size == size && g.ch == static_cast<unsigned char>(ch)) return &g;
  }
  return nullptr;
}

// Rounds to nearest and then clamps, so 254.6 becomes 255 and -3 becomes 0.
std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

constexpr float kPi = 3.14159265f;

}  // namespace

// t is the share of a, not of b: channels 200 and 100 with t = 0.25 give 125.
Color Mix(Color a, Color b, float t) {
  return MakeColor(Channel(RedOf(a) * t + RedOf(b) * (1 - t)),
                   Channel(GreenOf(a) * t + GreenOf(b) * (1 - t)),
                   Channel(BlueOf(a) * t + BlueOf(b) * (1 - t)));
}

// A negative size becomes 0. The pixel array is sized from the clamped members, so they have to be
// declared before it in the class.
Canvas::Canvas(int width, int height, Color fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(std::size_t(width_) * std::size_t(height_), fill) {}

Color Canvas::Get(int x, int y) const {
  return Contains(x, y) ? pixels_[std::size_t(y) * width_ + x] : 0;
}

void Canvas::Set(int x, int y, Color c) {
  if (Contains(x, y)) pixels_[std::size_t(y) * width_ + x] = c;
}

// The colour already on the canvas is one of the inputs, so blending the same pixel twice makes c
// stronger than its alpha.
void Canvas::Blend(int x, int y, Color c, float alpha) {
  if (!Contains(x, y) || alpha <= 0) return;
  Set(x, y, alpha >= 1 ? c : Mix(c, Get(x, y), alpha));
}

// right and bottom are exclusive. Clipping the loop bounds first means an oversized rectangle
// costs only its visible part.
void Canvas::FillRect(int left, int top, int right, int bottom, Color c) {
  for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, width_); ++x) Set(x, y, c);
  }
}

void Canvas::VerticalGradient(int left, int top, int right, int bottom, Color from, Color to) {
  // Counting the steps between rows makes the last row exactly the end colour: five rows get 0,
  // 0.25, 0.5, 0.75 and 1. The minimum of 1 avoids dividing by zero for a single row, which gets
  // the start colour.
  const float span = std::max(1, bottom - top - 1);
  for (int y = top; y < bottom; ++y) {
    FillRect(left, y, right, y + 1, Mix(to, from, (y - top) / span));
  }
}

namespace {

// FillShape's loop with the inside test inlined: the shapes the screens are
// made of cover most of a page, a call through std::function per sample
// was most of a frame.
template <typename Inside>
void Shade(Canvas& canvas, float left, float top, float right, float bottom, const Inside& inside,
           Color c, bool convex) {
  const int x0 = std::max(0, static_cast<int>(std::floor(left)));
  const int y0 = std::max(0, static_cast<int>(std::floor(top)));
  const int x1 = std::min(canvas.Width(), static_cast<int>(std::ceil(right)) + 1);
  const int y1 = std::min(canvas.Height(), static_cast<int>(std::ceil(bottom)) + 1);
  // One pixel: set when its four corners are inside, else its share of 16
  // samples blended in; true when it was set.
  auto pixel = [&](int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // In a convex shape four inside corners prove the whole pixel is inside, so the 16 samples can
    // be skipped. With a hole or a notch that proof fails.
    if (convex) {
      const int corners =
          inside(fx, fy) + inside(fx + 1, fy) + inside(fx, fy + 1) + inside(fx + 1, fy + 1);
      if (corners == 4) {
        canvas.Set(x, y, c);
        return true;
      }
      if (corners == 0) return false;
    }
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy) {
      // Samples sit at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875 of the pixel.
      // Eight hits blend with alpha 0.5.
      for (int sx = 0; sx < 4; ++sx) hits += inside(fx + (sx + 0.5f) / 4, fy + (sy + 0.5f) / 4);
    }
    canvas.Blend(x, y, c, hits / 16.0f);
    return false;
  };
  for (int y = y0; y < y1; ++y) {
    if (!convex) {
      for (int x = x0; x < x1; ++x) pixel(x, y);
      continue;
    }
    // A convex shape's whole pixels in a row are one run: only its ends are
    // looked at closely.
    int left = x0;
    while (left < x1 && !pixel(left, y)) ++left;
    // The scan from the right stops short of left, so no edge pixel is blended twice. If the row
    // had no whole pixel, left is already x1 and neither this scan nor the fill below runs.
    int right = x1 - 1;
    while (right > left && !pixel(right, y)) --right;
    for (int x = left + 1; x < right; ++x) canvas.Set(x, y, c);
  }
}

}  // namespace

// convex is the caller's promise about the inside test: a ring passed as convex would have its
// hole filled. The box must enclose the shape, since pixels well beyond it are not looked at.
void Canvas::FillShape(float left, float top, float right, float bottom,
                       const std::function<bool(float, float)>& inside, Color c, bool convex) {
  Shade(*this, left, top, right, bottom, inside, c, convex);
}

void Canvas::FillCircle(float cx, float cy, float r, Color c) { FillEllipse(cx, cy, r, r, c); }

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, Color c) {
  Shade(
      *this, cx - rx, cy - ry, cx + rx, cy + ry,
      [=](float x, float y) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
      },
      c, rx >= 4 && ry >= 4);
}

// The width is taken inwards from r: r = 10 and width = 3 cover distances 7 to 10.
void Canvas::FillRing(float cx, float cy, float r, float width, Color c) {
  FillShape(
      cx - r, cy - r, cx + r, cy + r,
      [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy);
        return d <= r && d >= r - width;
      },
      c);
}

void Canvas::FillRoundRect(float left, float top, float right, float bottom, float radius,
                           Color c) {
  Shade(
      *this, left, top, right, bottom,
      [=](float x, float y) {
        if (x < left || x > right || y < top || y > bottom) return false;
        // qx and qy are how far the point lies beyond the corner's centre, and 0 along the
        // straight sides. With left = top = 0 and radius 5, the point (2, 1) gives 3 and 4, and 9
        // + 16 = 25 is just inside.
        const float qx = std::max({left + radius - x, x - (right - radius), 0.0f});
        const float qy = std::max({top + radius - y, y - (bottom - radius), 0.0f});
        return qx * qx + qy * qy <= radius * radius;
      },
      c, true);
}

// xy holds x and y in turn, and the last point joins back to the first. Fewer than three points
// draw nothing.
void Canvas::FillPolygon(const std::vector<float>& xy, Color c) {
  if (xy.size() < 6) return;
  float l = xy[0], r = xy[0], t = xy[1], b = xy[1];
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
    l = std::min(l, xy[i]);
    r = std::max(r, xy[i]);
    t = std::min(t, xy[i + 1]);
    b = std::max(b, xy[i + 1]);
  }
  FillShape(
      l, t, r, b,
      [&xy](float x, float y) {
        bool in = false;
        const std::size_t n = xy.size() / 2;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
          const float xi = xy[2 * i], yi = xy[2 * i + 1];
          const float xj = xy[2 * j], yj = xy[2 * j + 1];
          // Even-odd rule: each edge crossed to the right of the point flips the result. The first
          // condition also skips horizontal edges, so yj - yi is not zero in the division.
          if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
      },
      c);
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Color c) {
  const float h = width / 2;
  const float dx = x1 - x0, dy = y1 - y0;
  // The floor keeps a line of zero length from dividing by zero; it comes out as a dot of diameter
  // width.
  const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
  FillShape(
      std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h,
      [=](float x, float y) {
        // Clamping t picks the nearest point on the segment itself, which gives the line round
        // ends.
        const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= h;
      },
      c);
}

// Angles are in degrees from the positive x axis, growing clockwise on screen because y points
// down. Unlike in FillRing, the width is centred on r.
void Canvas::Arc(float cx, float cy, float r, float a0, float a1, float width, Color c) {
  const float h = width / 2;
  FillShape(
      cx - r - h, cy - r - h, cx + r + h, cy + r + h,
      [=](float x, float y) {
        if (std::fabs(std::hypot(x - cx, y - cy) - r) > h) return false;
        float a = std::atan2(y - cy, x - cx) * 180 / kPi;
        // atan2 gives -180 to 180, so an arc past 180 needs a turn added: for 150 to 210, a point
        // at -170 becomes 190 and is inside. Only one turn is added, which suits a0 from -180 to
        // 180.
        if (a < a0) a += 360;
        return a >= a0 && a <= a1;
      },
      c);
}

void Canvas::Star(float cx, float cy, float outer, float inner, Color c) {
  std::vector<float> xy;
  for (int i = 0; i < 10; ++i) {
    // Starts straight up and steps 36 degrees, alternating outer tips and inner notches.
    const float a = (-90 + 36 * i) * kPi / 180;
    const float r = i % 2 ? inner : outer;
    xy.push_back(cx + r * std::cos(a));
    xy.push_back(cy + r * std::sin(a));
  }
  FillPolygon(xy, c);
}

// y is the baseline. A character without a glyph at this size is skipped and takes no room. The
// returned advance includes the spacing after the last glyph, which TextWidth leaves out: two
// glyphs of advance 7 with spacing 1 give 16 here and 15 there.
int Canvas::Text(int x, int y, int size, std::string_view text, Color c, int spacing) {
  const int start = x;
  for (char ch : text) {
    const GlyphRecord* g = FindGlyph(size, ch);
    if (!g) continue;
    for (int gy = 0; gy < g->height; ++gy) {
      for (int gx = 0; gx < g->width; ++gx) {
        const int v = g->map[gy * g->width + gx] - 'a';
        Blend(x + g->left + gx, y - g->top + gy, c, v / 15.0f);
      }
    }
    x += g->advance + spacing;
  }
  return x - start;
}

int Canvas::TextWidth(int size, std::string_view text, int spacing) {
  int w = 0;
  for (char ch : text) {
    if (const GlyphRecord* g = FindGlyph(size, ch)) w += g->advance + spacing;
  }
  return text.empty() ? 0 : w - spacing;
}

void Canvas::TextCentered(int x, int y, int size, std::string_view text, Color c, int spacing) {
  Text(x - TextWidth(size, text, spacing) / 2, y, size, text, c, spacing);
}

void Canvas::Blit(const Canvas& from, int x, int y) {
  for (int sy = 0; sy < from.height_; ++sy) {
    for (int sx = 0; sx < from.width_; ++sx) Set(x + sx, y + sy, from.Get(sx, sy));
  }
}

// Parts of the rectangle outside this canvas come out as colour 0, which Get returns there.
Canvas Canvas::Crop(int x, int y, int width, int height) const {
  Canvas out(width, height, 0);
  for (int sy = 0; sy < height; ++sy) {
    for (int sx = 0; sx < width; ++sx) out.Set(sx, sy, Get(x + sx, y + sy));
  }
  return out;
}

// Bilinear sampling. The output size is independent of scale: pixels beyond the scaled source
// repeat its last row or column.
Canvas Canvas::Scaled(double scale, int width, int height) const {
  if (scale == 1.0 && width == width_ && height == height_) return *this;
  Canvas out(width, height, 0);
  if (scale <= 0 || width_ == 0 || height_ == 0) return out;
  // Where each output column and row samples: the two source pixels and the
  // weight of the second.
  struct Tap {
    int a, b;
    double t;
  };
  auto taps = [scale](int n, int size) {
    std::vector<Tap> v(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
      // Maps pixel centres to pixel centres: at scale 2, output 3 samples 1.25, a blend of source
      // 1 and 2 with weight 0.25 on the second. The clamp keeps both taps inside the source.
      const double f = std::clamp((i + 0.5) / scale - 0.5, 0.0, double(size - 1));
      const int a = static_cast<int>(f);
      v[i] = {a, std::min(a + 1, size - 1), f - a};
    }
    return v;
  };
  const std::vector<Tap> xs = taps(width, width_), ys = taps(height, height_);
  auto lerp = [](double p, double q, double t) { return p + (q - p) * t; };
  // std::lround for the non-negative values a blend of channels gives,
  // without a library call per channel: v minus its whole part is exact.
  auto round = [](double v) -> long {
    if (v < 0) return std::lround(v);
    const long whole = static_cast<long>(v);
    // Adding 0.5 and truncating instead could round a value just below one half up.
    return v - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
  };
  for (int y = 0; y < height; ++y) {
    const Tap ty = ys[y];
    const Color* top = &pixels_[std::size_t(ty.a) * width_];
    const Color* bottom = &pixels_[std::size_t(ty.b) * width_];
    Color* row = &out.pixels_[std::size_t(y) * width];
    for (int x = 0; x < width; ++x) {
      const Tap tx = xs[x];
      const Color ta = top[tx.a], tb = top[tx.b], ba = bottom[tx.a], bb = bottom[tx.b];
      const auto channel = [&](int shift) {
        const auto of = [shift](Color c) { return static_cast<std::uint8_t>(c >> shift); };
        const double upper = lerp(of(ta), of(tb), tx.t);
        const double lower = lerp(of(ba), of(bb), tx.t);
        return static_cast<std::uint8_t>(std::clamp(round(lerp(upper, lower, ty.t)), 0L, 255L));
      };
      // The shifts must match where MakeColor puts its first, second and third channel, or colours
      // would swap.
      row[x] = MakeColor(channel(0), channel(8), channel(16));
    }
  }
  return out;
}

Canvas Canvas::Shrunk(int width, int height) const {
  Canvas out(width, height, 0);
  if (width <= 0 || height <= 0 || width_ == 0 || height_ == 0) return out;
  const float sx = float(width_) / width, sy = float(height_) / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Area average over the source pixels the target pixel covers.
      float r = 0, g = 0, b = 0, total = 0;
      for (int v = int(y * sy); v < std::min(height_, int(std::ceil((y + 1) * sy))); ++v) {
        // The overlap of source row v with the target pixel. Shrinking 5 rows to 2 makes sy 2.5,
        // so target row 0 weighs source rows 0, 1 and 2 by 1, 1 and 0.5.
        const float wy = std::min<float>(v + 1, (y + 1) * sy) - std::max<float>(v, y * sy);
        for (int u = int(x * sx); u < std::min(width_, int(std::ceil((x + 1) * sx))); ++u) {
          const float wx = std::min<float>(u + 1, (x + 1) * sx) - std::max<float>(u, x * sx);
          const Color c = Get(u, v);
          r += RedOf(c) * wx * wy;
          g += GreenOf(c) * wx * wy;
          b += BlueOf(c) * wx * wy;
          total += wx * wy;
        }
      }
      // Dividing by the weight actually summed, not by sx * sy, keeps brightness right when the
      // source edge cuts the covered area.
      out.Set(x, y, MakeColor(Channel(r / total), Channel(g / total), Channel(b / total)));
    }
  }
  return out;
}

}  // namespace quarro
