#include "imaging/analysis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/bitmap_resources.h"

thread_local int MatchTolerance = kDefaultMatchTolerance;
Bitmap GameSnapshot;

namespace {

bool Usable(const CxImage* image) { return image != nullptr && image->IsValid(); }

int Saturate(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Channels differ by 255 at most, so any larger tolerance is 255.
inline int ChannelTolerance(int t) { return std::min(t, 255); }

// |a - b| <= t in one unsigned comparison (0 <= t <= 255).
inline bool Near(int a, int b, int t) {
  return static_cast<unsigned>(a - b + t) <= static_cast<unsigned>(2 * t);
}

inline bool Matches(const std::uint8_t* bgr, Color color, int t) {
  t = ChannelTolerance(t);
  return t >= 0 && Near(bgr[0], BlueOf(color), t) && Near(bgr[1], GreenOf(color), t) &&
         Near(bgr[2], RedOf(color), t);
}

inline bool Matches(const RgbQuad& q, Color color, int t) {
  const std::uint8_t bgr[3] = {q.blue, q.green, q.red};
  return Matches(bgr, color, t);
}

// For palette pictures: does each colour-table entry match?
std::array<bool, 256> PaletteMatches(const CxImage& image, Color color, int tolerance) {
  std::array<bool, 256> result{};
  for (std::uint32_t i = 0; i < image.PaletteSize() && i < 256; ++i) {
    result[i] = Matches(image.PaletteColor(i), color, tolerance);
  }
  return result;
}

// Picture y from the top of the stored rows.
inline std::int32_t Stored(const CxImage& image, std::int32_t y) { return image.Height() - 1 - y; }

bool ValidSize(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= CxImage::kMaxDimension &&
         height <= CxImage::kMaxDimension;
}

// Top-down rows of 3 bytes per pixel, palette pictures expanded.
struct Rgb24 {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* Row(int y) const { return bytes.data() + std::size_t(y) * width * 3; }
};

Rgb24 Expand(const CxImage& image) {
  Rgb24 out;
  out.width = image.Width();
  out.height = image.Height();
  out.bytes.resize(std::size_t(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    std::uint8_t* dst = out.bytes.data() + std::size_t(y) * out.width * 3;
    if (!image.IsPaletted()) {
      std::memcpy(dst, image.RowFromTop(y), std::size_t(out.width) * 3);
      continue;
    }
    for (int x = 0; x < out.width; ++x) {
      const RgbQuad q = image.ReadPixel(x, Stored(image, y));
      dst[3 * x] = q.blue;
      dst[3 * x + 1] = q.green;
      dst[3 * x + 2] = q.red;
    }
  }
  return out;
}

#if defined(__SSE2__)
// Loose search over 16 neighbouring placements at once. The area is split
// into blue, green and red planes, so one load holds a channel of the pixels
// that 16 placements compare against the same template pixel. Miss counts
// saturate at 255, so the allowance must stay below that. Whole blocks stop
// as soon as every placement in them has too many misses.
bool LooseSearch16(const std::vector<const std::uint8_t*>& areaRows, int W, int H,
                   const Rgb24& pattern, int t, int allowance, int* foundX, int* foundY) {
  const int w = pattern.width, h = pattern.height;
  const int placements = W - w + 1;
  // Spare columns keep the loads of the last block inside each plane row.
  const std::size_t stride = std::size_t(W) + 16;
  std::vector<std::uint8_t> planes(stride * 3 * H, 0);
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* src = areaRows[static_cast<std::size_t>(y)];
    std::uint8_t* blue = planes.data() + stride * 3 * y;
    std::uint8_t* green = blue + stride;
    std::uint8_t* red = green + stride;
    int x = 0;
    for (; x + 16 <= W; x += 16, src += 48) {
      // Each round interleaves the 8-byte halves; after four the bytes sit
      // in blue, green, red order, 16 of each.
      __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
      __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
      for (int round = 0; round < 4; ++round) {
        const __m128i u0 = _mm_unpacklo_epi8(v0, _mm_unpackhi_epi64(v1, v1));
        const __m128i u1 = _mm_unpacklo_epi8(_mm_unpackhi_epi64(v0, v0), v2);
        const __m128i u2 = _mm_unpacklo_epi8(v1, _mm_unpackhi_epi64(v2, v2));
        v0 = u0;
        v1 = u1;
        v2 = u2;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + x), v0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(green + x), v1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(red + x), v2);
    }
    for (; x < W; ++x, src += 3) {
      blue[x] = src[0];
      green[x] = src[1];
      red[x] = src[2];
    }
  }
  // Per template pixel and channel, the acceptance window broadcast: a byte
  // v is near c when (v - lo) wraps to at most span.
  struct Window {
    __m128i lo, span;
  };
  std::vector<Window> windows(std::size_t(w) * h * 3);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const int c = pattern.bytes[i];
    const int low = std::max(c - t, 0), high = std::min(c + t, 255);
    windows[i] = {_mm_set1_epi8(static_cast<char>(low)),
                  _mm_set1_epi8(static_cast<char>(high - low))};
  }
  const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  const __m128i limit = _mm_set1_epi8(static_cast<char>(allowance));
  for (int y0 = 0; y0 + h <= H; ++y0) {
    for (int x0 = 0; x0 < placements; x0 += 16) {
      // Lanes past the last placement never count as found.
      const int lanes = std::min(16, placements - x0);
      const int real = static_cast<int>((1u << lanes) - 1);
      int alive = real;
      __m128i misses = zero;
      const Window* window = windows.data();
      for (int ty = 0; ty < h && alive != 0; ++ty) {
        const std::uint8_t* blue = planes.data() + stride * 3 * (y0 + ty) + x0;
        const std::uint8_t* green = blue + stride;
        const std::uint8_t* red = green + stride;
        for (int tx = 0; tx < w; ++tx, window += 3) {
          auto off = [&](const std::uint8_t* plane, int k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + tx));
            return _mm_subs_epu8(_mm_sub_epi8(v, window[k].lo), window[k].span);
          };
          const __m128i bad = _mm_or_si128(_mm_or_si128(off(blue, 0), off(green, 1)), off(red, 2));
          misses = _mm_adds_epu8(misses, _mm_min_epu8(bad, one));
        }
        // A lane survives while its misses minus the allowance saturate to 0.
        alive = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(misses, limit), zero)) & real;
      }
      if (alive != 0) {
        *foundX = x0 + std::countr_zero(static_cast<unsigned>(alive));
        *foundY = y0;
        return true;
      }
    }
  }
  return false;
}
#endif

// The template search behind FindTemplate and FindTemplateLoose. Whether a
// placement matches does not depend on the order its pixels are compared in,
// so the exact search screens each placement by the template's first pixel.
bool SearchTemplate(const CxImage* area, const CxImage* tpl, Point* out, int allowance) {
  if (!Usable(area) || !Usable(tpl)) return false;
  const int W = area->Width(), H = area->Height();
  const int w = tpl->Width(), h = tpl->Height();
  if (W < w || H < h) return false;

  // Palette pictures are compared on their colour-table colours, exactly.
  const bool exact = area->IsPaletted() || tpl->IsPaletted();
  const int t = exact ? 0 : ChannelTolerance(MatchTolerance);
  Rgb24 expandedArea;
  if (area->IsPaletted()) expandedArea = Expand(*area);
  std::vector<const std::uint8_t*> areaRows(static_cast<std::size_t>(H));
  for (int y = 0; y < H; ++y) {
    areaRows[y] = area->IsPaletted() ? expandedArea.Row(y) : area->RowFromTop(y);
  }
  auto areaRow = [&areaRows](int y) { return areaRows[static_cast<std::size_t>(y)]; };
  const Rgb24 pattern = Expand(*tpl);
  const std::size_t rowBytes = std::size_t(w) * 3;

  auto report = [&](int x0, int y0) {
    if (out) *out = Point{x0 + w / 2, y0 + h / 2};
    return true;
  };

  if (t < 0) {
    // Nothing agrees; only an allowance of the whole template can match.
    if (allowance >= w * h) return report(0, 0);
    return false;
  }

  if (allowance <= 0) {
    // Byte-wise acceptance window of the template's first pixel, repeated
    // along a row so the screening loop is plain byte arithmetic the
    // compiler can vectorise: a byte v is near c when (v - lo) <= span.
    const std::size_t scan = std::size_t(W - w + 1) * 3;
    // ok has a spare byte so each placement's three flags load as one word.
    constexpr bool kLittle = std::endian::native == std::endian::little;
    constexpr std::uint32_t kFlagMask = kLittle ? 0x00FFFFFFu : 0xFFFFFF00u;
    constexpr std::uint32_t kAllFlags = kLittle ? 0x00010101u : 0x01010100u;
    std::vector<std::uint8_t> lo(scan), span(scan), ok(scan + 1, 0);
    for (std::size_t i = 0; i < scan; ++i) {
      const int c = pattern.bytes[i % 3];
      const int low = std::max(c - t, 0), high = std::min(c + t, 255);
      lo[i] = static_cast<std::uint8_t>(low);
      span[i] = static_cast<std::uint8_t>(high - low);
    }
    // Cheap probes first: corners and centre tell most placements apart at
    // once, whatever the picture. The full comparison follows.
    const int probeXY[][2] = {{w - 1, h - 1}, {w / 2, h / 2}, {w - 1, 0}, {0, h - 1}};
    auto pixelAgrees = [&](int x0, int y0, int px, int py) {
      const std::uint8_t* a = areaRow(y0 + py) + 3 * (x0 + px);
      const std::uint8_t* q = pattern.Row(py) + 3 * px;
      return Near(a[0], q[0], t) && Near(a[1], q[1], t) && Near(a[2], q[2], t);
    };
    for (int y0 = 0; y0 <= H - h; ++y0) {
      const std::uint8_t* top = areaRow(y0);
      for (std::size_t i = 0; i < scan; ++i) {
        ok[i] = static_cast<std::uint8_t>(top[i] - lo[i]) <= span[i];
      }
      for (int x0 = 0; x0 <= W - w; ++x0) {
        std::uint32_t flags;
        std::memcpy(&flags, ok.data() + 3 * x0, sizeof flags);
        if ((flags & kFlagMask) != kAllFlags) continue;
        bool agree = true;
        for (const auto& probe : probeXY) {
          if (!pixelAgrees(x0, y0, probe[0], probe[1])) {
            agree = false;
            break;
          }
        }
        for (int ty = 0; ty < h && agree; ++ty) {
          const std::uint8_t* a = areaRow(y0 + ty) + 3 * x0;
          const std::uint8_t* q = pattern.Row(ty);
          for (std::size_t i = 0; i < rowBytes; ++i) {
            if (!Near(a[i], q[i], t)) {
              agree = false;
              break;
            }
          }
        }
        if (agree) return report(x0, y0);
      }
    }
    return false;
  }

#if defined(__SSE2__)
  if (allowance < 255) {
    int x0 = 0, y0 = 0;
    if (!LooseSearch16(areaRows, W, H, pattern, t, allowance, &x0, &y0)) return false;
    return report(x0, y0);
  }
#endif
  for (int y0 = 0; y0 <= H - h; ++y0) {
    for (int x0 = 0; x0 <= W - w; ++x0) {
      int misses = 0;
      for (int ty = 0; ty < h && misses <= allowance; ++ty) {
        const std::uint8_t* a = areaRow(y0 + ty) + 3 * x0;
        const std::uint8_t* q = pattern.Row(ty);
        for (int tx = 0; tx < w; ++tx, a += 3, q += 3) {
          if (!(Near(a[0], q[0], t) && Near(a[1], q[1], t) && Near(a[2], q[2], t))) {
            if (++misses > allowance) break;
          }
        }
      }
      if (misses <= allowance) return report(x0, y0);
    }
  }
  return false;
}

int LooseAllowance(float percent, int w, int h) {
  const float allowance = percent / 100 * static_cast<float>(w) * static_cast<float>(h);
  // NaN and negative shares tolerate nothing; beyond the whole template
  // changes nothing either, and keeps the conversion defined.
  if (!(allowance > 0)) return 0;
  if (allowance >= static_cast<float>(w) * static_cast<float>(h)) return w * h;
  return static_cast<int>(allowance);
}

bool Locate(WindowHandle window, const CxImage* tpl, Point* out, int l, int t, int r, int b,
            bool showMatch, bool showArea, bool loose, float percent) {
  Bitmap capture;
  CaptureRegion(window, l, t, r, b, &capture, false);
  Point where;
  const bool found = loose ? FindTemplateLoose(capture.get(), tpl, &where, percent)
                           : FindTemplate(capture.get(), tpl, &where);
  if (showArea) DrawOutline(window, l, t, r, b, AreaPen);
  if (found) {
    where.x += l;
    where.y += t;
    if (out) *out = where;
    if (showMatch) {
      const Size size = BitmapSize(tpl);
      const std::int64_t x = where.x, y = where.y;
      DrawOutline(window, Saturate(x - size.width / 2), Saturate(y - size.height / 2),
                  Saturate(x + size.width / 2), Saturate(y + size.height / 2), MatchPen);
    }
  }
  return found;
}

}  // namespace

Bitmap CopyRegion(const CxImage& source, std::int64_t left, std::int64_t top, std::int64_t width,
                  std::int64_t height) {
  if (!ValidSize(width, height)) return nullptr;
  auto copy = std::make_unique<CxImage>();
  const int bpp = source.IsValid() ? source.BitsPerPixel() : 24;
  if (!copy->Create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bpp)) {
    return nullptr;
  }
  if (!source.IsValid()) return copy;
  // The overlap of the request with the source, in request coordinates.
  const std::int64_t x0 = std::max<std::int64_t>(0, -left);
  const std::int64_t y0 = std::max<std::int64_t>(0, -top);
  const std::int64_t x1 = std::min<std::int64_t>(width, source.Width() - left);
  const std::int64_t y1 = std::min<std::int64_t>(height, source.Height() - top);
  if (!copy->IsPaletted()) {
    if (x1 <= x0) return copy;
    for (std::int64_t y = y0; y < y1; ++y) {
      const std::uint8_t* src = source.RowFromTop(static_cast<std::int32_t>(top + y));
      std::uint8_t* dst = copy->RowFromTop(static_cast<std::int32_t>(y));
      std::memcpy(dst + 3 * x0, src + 3 * (left + x0), std::size_t(3 * (x1 - x0)));
    }
    return copy;
  }
  for (std::uint32_t i = 0; i < source.PaletteSize(); ++i) {
    copy->SetPaletteColor(i, source.PaletteColor(i));
  }
  // Outside pixels get the entry nearest to black, as WritePixel would pick.
  copy->WritePixel(0, 0, MakeColor(0, 0, 0));
  const std::uint8_t black = copy->PixelIndex(0, 0);
  for (std::int64_t y = 0; y < height; ++y) {
    const auto sy = static_cast<std::int32_t>(copy->Height() - 1 - y);
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint8_t index = black;
      if (x >= x0 && x < x1 && y >= y0 && y < y1) {
        index = source.PixelIndex(static_cast<std::int32_t>(left + x),
                                  static_cast<std::int32_t>(source.Height() - 1 - (top + y)));
      }
      copy->SetPixelIndex(static_cast<std::int32_t>(x), sy, index);
    }
  }
  return copy;
}

bool CaptureRegion(WindowHandle window, int l, int t, int r, int b, Bitmap* out, bool outline) {
  const std::int64_t width = std::int64_t{r} - l + 1;
  const std::int64_t height = std::int64_t{b} - t + 1;
  Bitmap picture;
  bool ok = false;
  // No window is ever the desktop, so a read through window 0 needs no desktop.
  if (window != 0 && window == CurrentDesktop().DesktopWindow()) {
    if (ValidSize(width, height)) {
      // A picture handed in is captured into, its memory reused.
      if (out != nullptr && *out != nullptr) picture = std::move(*out);
      else picture = std::make_unique<CxImage>();
      ok = CurrentDesktop().CaptureScreen(l, t, static_cast<std::int32_t>(width),
                                          static_cast<std::int32_t>(height), picture.get()) &&
           picture->IsValid();
      if (!ok) picture.reset();
    }
    if (outline) CurrentDesktop().DrawOutline(l, t, r, b, AreaPen);
  } else if (Usable(GameSnapshot.get())) {
    picture = CopyRegion(*GameSnapshot, l, t, width, height);
    ok = picture != nullptr;
  }
  if (out) *out = std::move(picture);
  return ok;
}

int CountColorPixels(const CxImage* bitmap, Color color, int tolerance) {
  if (!Usable(bitmap) || tolerance < 0) return 0;
  int count = 0;
  const int w = bitmap->Width(), h = bitmap->Height();
  if (bitmap->IsPaletted()) {
    const std::array<bool, 256> match = PaletteMatches(*bitmap, color, tolerance);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) count += match[bitmap->PixelIndex(x, y)];
    return count;
  }
  const std::uint8_t* rows = bitmap->PixelRows();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = rows + std::size_t(y) * bitmap->RowStride();
    for (int x = 0; x < w; ++x, p += 3) count += Matches(p, color, tolerance);
  }
  return count;
}

int CaptureAndCount(WindowHandle window, Color color, int l, int t, int r, int b, int tolerance) {
  Bitmap capture;
  CaptureRegion(window, l, t, r, b, &capture, false);
  return CountColorPixels(capture.get(), color, tolerance);
}

bool FilterTwoColors(const CxImage* source, Color a, Color b, Bitmap* out, int tolerance) {
  if (!Usable(source)) {
    if (out) out->reset();
    return false;
  }
  const int w = source->Width(), h = source->Height();
  auto result = std::make_unique<CxImage>();
  if (!result->Create(w, h, 24)) {
    if (out) out->reset();
    return false;
  }
  const std::uint8_t aBgr[3] = {BlueOf(a), GreenOf(a), RedOf(a)};
  const std::uint8_t bBgr[3] = {BlueOf(b), GreenOf(b), RedOf(b)};
  bool any = false;
  std::array<bool, 256> paletteMatch{};
  if (source->IsPaletted()) paletteMatch = PaletteMatches(*source, a, tolerance);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* dst = result->PixelRows() + std::size_t(y) * result->RowStride();
    const std::uint8_t* src = source->PixelRows() + std::size_t(y) * source->RowStride();
    for (int x = 0; x < w; ++x, dst += 3) {
      const bool hit = source->IsPaletted() ? paletteMatch[source->PixelIndex(x, y)]
                                            : Matches(src + 3 * x, a, tolerance);
      std::memcpy(dst, hit ? aBgr : bBgr, 3);
      any |= hit;
    }
  }
  // Assigning releases the old picture, which may be the source itself.
  if (out) *out = std::move(result);
  return any;
}

bool FindTemplate(const CxImage* area, const CxImage* tpl, Point* out) {
  return SearchTemplate(area, tpl, out, 0);
}

bool FindTemplateLoose(const CxImage* area, const CxImage* tpl, Point* out, float percent) {
  if (!Usable(tpl)) return false;
  return SearchTemplate(area, tpl, out, LooseAllowance(percent, tpl->Width(), tpl->Height()));
}

bool LocateTemplate(WindowHandle window, const CxImage* tpl, Point* out, int l, int t, int r, int b,
                    bool showMatch, bool showArea) {
  return Locate(window, tpl, out, l, t, r, b, showMatch, showArea, false, 0);
}

bool LocateTemplateLoose(WindowHandle window, const CxImage* tpl, Point* out, int l, int t, int r,
                         int b, bool showMatch, bool showArea, float percent) {
  return Locate(window, tpl, out, l, t, r, b, showMatch, showArea, true, percent);
}

bool LocateResource(WindowHandle window, int id, Point* out, int l, int t, int r, int b,
                    bool showMatch, bool showArea) {
  const Bitmap tpl = LoadBitmapResource(id);
  return LocateTemplate(window, tpl.get(), out, l, t, r, b, showMatch, showArea);
}

bool LocateResourceLoose(WindowHandle window, int id, Point* out, int l, int t, int r, int b,
                         bool showMatch, bool showArea, float percent) {
  const Bitmap tpl = LoadBitmapResource(id);
  return LocateTemplateLoose(window, tpl.get(), out, l, t, r, b, showMatch, showArea, percent);
}

bool FindColorPixel(const CxImage* bitmap, Color color, Point* out, int x0, int y0, int x1, int y1,
                    int mode, int direction, bool inclusive) {
  const int W = Usable(bitmap) ? bitmap->Width() : 0;
  const int H = Usable(bitmap) ? bitmap->Height() : 0;
  std::int64_t X1 = std::int64_t{x1} + (inclusive ? 1 : 0);
  std::int64_t Y1 = std::int64_t{y1} + (inclusive ? 1 : 0);
  // Negative starts would index before the picture; start at its edge.
  const int X0 = std::clamp(x0, 0, W);
  const int Y0 = std::clamp(y0, 0, H);
  X1 = std::min<std::int64_t>(X1, W);
  Y1 = std::min<std::int64_t>(Y1, H);
  if (X0 == W || Y0 == H) return false;
  Point found{-1, -1};
  const bool paletted = bitmap->IsPaletted();
  const std::array<bool, 256> paletteMatch =
      paletted ? [&] {
        // Palette pictures compare colour-table colours exactly.
        return PaletteMatches(*bitmap, color, 0);
      }()
               : std::array<bool, 256>{};
  const int tolerance = MatchTolerance;
  auto hit = [&](int x, int y) {
    if (paletted) return paletteMatch[bitmap->PixelIndex(x, Stored(*bitmap, y))];
    return Matches(bitmap->RowFromTop(y) + 3 * x, color, tolerance);
  };
  const int xEnd = static_cast<int>(X1), yEnd = static_cast<int>(Y1);
  if (mode == 0 && (direction == 0 || direction == 1)) {
    for (int y = Y0; y < yEnd; ++y) {
      for (int x = X0; x < xEnd; ++x) {
        if (!hit(x, y)) continue;
        const bool better = found.x == -1 || (direction == 0 ? x < found.x : x > found.x);
        if (better) found = {x, y};
      }
    }
  } else if (mode == 1 && (direction == 0 || direction == 1)) {
    const int first = direction == 0 ? Y0 : yEnd - 1;
    const int step = direction == 0 ? 1 : -1;
    for (int y = first; y >= Y0 && y < yEnd && found.x == -1; y += step) {
      for (int x = X0; x < xEnd; ++x) {
        if (hit(x, y)) {
          found = {x, y};
          break;
        }
      }
    }
  }
  if (out) *out = found;
  return found.x != -1;
}

void DrawOutline(WindowHandle window, int l, int t, int r, int b, Color pen) {
  Desktop& desktop = CurrentDesktop();
  if (window != desktop.DesktopWindow()) {
    // A whole-window device context starts at the outer rectangle's corner.
    Rect frame;
    if (!desktop.WindowRect(window, &frame)) return;
    l = Saturate(std::int64_t{l} + frame.left);
    r = Saturate(std::int64_t{r} + frame.left);
    t = Saturate(std::int64_t{t} + frame.top);
    b = Saturate(std::int64_t{b} + frame.top);
  }
  desktop.DrawOutline(l, t, r, b, pen);
}

void DrawOutline(CxImage* picture, int l, int t, int r, int b, Color pen) {
  if (!Usable(picture)) return;
  const int W = picture->Width(), H = picture->Height();
  auto plot = [&](int x, int y) { picture->WritePixel(x, H - 1 - y, pen); };
  // Only the visible stretch of each edge, however far the corners lie.
  const int xa = std::max(std::min(l, r), 0), xb = std::min(std::max(l, r), W - 1);
  const int ya = std::max(std::min(t, b), 0), yb = std::min(std::max(t, b), H - 1);
  for (int x = xa; x <= xb; ++x) {
    plot(x, t);
    plot(x, b);
  }
  for (int y = ya; y <= yb; ++y) {
    plot(l, y);
    plot(r, y);
  }
}

Size BitmapSize(const CxImage* bitmap) {
  if (!Usable(bitmap)) return {};
  return {bitmap->Width(), bitmap->Height()};
}

Bitmap LoadBitmapResource(int id) {
  const EmbeddedBitmap* resource = FindBitmapResource(id);
  if (!resource) return nullptr;
  auto picture = std::make_unique<CxImage>();
  if (!picture->DecodeBmp({resource->data, resource->size})) return nullptr;
  return picture;
}

bool CopyDcRect(const CxImage* source, int l, int t, int r, int b, Bitmap* out) {
  Bitmap copy;
  if (Usable(source)) copy = CopyRegion(*source, l, t, std::int64_t{r} - l, std::int64_t{b} - t);
  const bool ok = copy != nullptr;
  if (out) *out = std::move(copy);
  return ok;
}

Bitmap CutResourceTile(int l, int t, int r, int b, int id) {
  const Bitmap resource = LoadBitmapResource(id);
  if (!resource) return nullptr;
  const Bitmap tile = CopyRegion(*resource, l, t, std::int64_t{r} - l + 1, std::int64_t{b} - t + 1);
  if (!tile) return nullptr;
  Bitmap result;
  CopyDcRect(tile.get(), 0, 0, tile->Width(), tile->Height(), &result);
  return result;
}
