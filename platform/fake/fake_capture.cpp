// The frame buffer: what each window draws, composed back to front and clipped
// to the monitors, read through CaptureScreen.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/fake/fake_desktop.h"

namespace {

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Fills r, given in the image's own coordinates, with one colour.
void FillRect(CxImage& image, Rect r, Color color) {
  r = Intersect(r, {0, 0, image.Width(), image.Height()});
  if (IsEmpty(r)) return;
  const std::uint8_t bgr[3] = {BlueOf(color), GreenOf(color), RedOf(color)};
  // One row pixel by pixel, the others copied from it: a whole-screen fill
  // comes with every capture.
  std::uint8_t* first = image.RowFromTop(r.top) + 3 * r.left;
  for (std::int32_t x = r.left; x < r.right; ++x) std::memcpy(first + 3 * (x - r.left), bgr, 3);
  const std::size_t bytes = 3 * static_cast<std::size_t>(r.Width());
  for (std::int32_t y = r.top + 1; y < r.bottom; ++y) {
    std::memcpy(image.RowFromTop(y) + 3 * r.left, first, bytes);
  }
}

void SetScreenPixel(CxImage& out, Rect area, std::int32_t x, std::int32_t y, Color color) {
  FillRect(out, {x - area.left, y - area.top, x - area.left + 1, y - area.top + 1}, color);
}

}  // namespace

void FakeWindow::Paint(CxImage& surface) {
  if (painter_) {
    painter_(surface);
  } else {
    FillRect(surface, {0, 0, surface.Width(), surface.Height()}, background_);
  }
}

CxImage& FakeWindow::Surface() {
  const std::int32_t w = rect_.Width();
  const std::int32_t h = rect_.Height();
  if (!dirty_ && surface_.Width() == w && surface_.Height() == h) return surface_;
  dirty_ = false;
  if (w <= 0 || h <= 0 || !surface_.Create(w, h, 24)) {
    surface_.Clear();
    return surface_;
  }
  Paint(surface_);
  return surface_;
}

void FakeDesktop::DrawWindow(FakeWindow& window, CxImage& out, Rect area, Rect clip) {
  if (!Shows(window)) return;
  const Rect placed = window.ScreenRect();
  const Rect visible = Intersect(placed, clip);
  if (IsEmpty(visible)) return;
  const CxImage& surface = window.Surface();
  if (surface.IsValid() && surface.BitsPerPixel() == 24) {
    const std::size_t bytes = 3 * static_cast<std::size_t>(visible.Width());
    for (std::int32_t y = visible.top; y < visible.bottom; ++y) {
      const std::uint8_t* src =
          surface.RowFromTop(y - placed.top) + 3 * (visible.left - placed.left);
      std::uint8_t* dst = out.RowFromTop(y - area.top) + 3 * (visible.left - area.left);
      std::memcpy(dst, src, bytes);
    }
  }
  // Children are clipped to their parent, later siblings lie behind.
  const std::vector<FakeWindow*> children = window.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    DrawWindow(**it, out, area, visible);
  }
}

void FakeDesktop::DrawOutlines(CxImage& out, Rect area) {
  const auto plot = [&](std::int32_t x, std::int32_t y, Color color) {
    for (const Rect& m : monitors_) {
      if (x >= m.left && x < m.right && y >= m.top && y < m.bottom) {
        SetScreenPixel(out, area, x, y, color);
        return;
      }
    }
  };
  for (const OutlineRecord& o : outlines_) {
    // Only the stretch inside the area; a wild outline must not take forever.
    const std::int32_t x0 = std::max(o.left, area.left), x1 = std::min(o.right, area.right - 1);
    const std::int32_t y0 = std::max(o.top, area.top), y1 = std::min(o.bottom, area.bottom - 1);
    for (std::int32_t x = x0; x <= x1; ++x) {
      plot(x, o.top, o.color);
      plot(x, o.bottom, o.color);
    }
    for (std::int32_t y = y0; y <= y1; ++y) {
      plot(o.left, y, o.color);
      plot(o.right, y, o.color);
    }
  }
}

std::size_t FakeDesktop::CoveringWindow(const std::vector<FakeWindow*>& order, Rect clip) {
  // A window's surface is opaque, so the topmost shown window over all of the
  // clip hides the desktop and everything behind it.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (!Shows(*order[i])) continue;
    const Rect placed = order[i]->ScreenRect();
    if (placed.left > clip.left || placed.top > clip.top || placed.right < clip.right ||
        placed.bottom < clip.bottom) {
      continue;
    }
    const CxImage& surface = order[i]->Surface();
    return surface.IsValid() && surface.BitsPerPixel() == 24 ? i : order.size();
  }
  return order.size();
}

void FakeDesktop::ComposeInto(CxImage& out, Rect area) {
  // Where no monitor is, `out` stays as it came: black.
  const std::vector<FakeWindow*> order = topLevel_;  // painting may reorder
  for (const Rect& monitor : monitors_) {
    const Rect clip = Intersect(monitor, area);
    if (IsEmpty(clip)) continue;
    // Only the covering window and what lies above it are drawn.
    const std::size_t covering = CoveringWindow(order, clip);
    std::size_t bottom = covering;
    if (covering == order.size()) {
      FillRect(out,
               {clip.left - area.left, clip.top - area.top, clip.right - area.left,
                clip.bottom - area.top},
               desktopColor_);
    } else {
      bottom = covering + 1;
    }
    for (std::size_t i = bottom; i-- > 0;) DrawWindow(*order[i], out, area, clip);
  }
  if (drawOutlines_) DrawOutlines(out, area);
}

double FakeDesktop::ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool FakeDesktop::ComposeArea(CxImage& picture, Rect area) {
  const double before = ThreadCpuMs();
  const bool composed = ComposeWindows(picture, area);
  composeCpuMs_ += ThreadCpuMs() - before;
  return composed;
}

bool FakeDesktop::ComposeWindows(CxImage& picture, Rect area) {
  // A capture that one window covers on one monitor is all that window's
  // pixels: a large one need not be cleared first.
  const bool onOneMonitor = std::any_of(monitors_.begin(), monitors_.end(), [&](const Rect& m) {
    return m.left <= area.left && m.top <= area.top && m.right >= area.right &&
           m.bottom >= area.bottom;
  });
  const std::vector<FakeWindow*> order = topLevel_;  // painting may reorder
  const bool covered = onOneMonitor && CoveringWindow(order, area) < order.size();
  if (!(covered ? picture.CreateForOverwrite(area.Width(), area.Height(), 24)
                : picture.Create(area.Width(), area.Height(), 24))) {
    return false;
  }
  ComposeInto(picture, area);
  return true;
}

namespace {

// The capture's rectangle, false when it has none (or its edges overflow).
bool CaptureArea(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                 Rect* area) {
  // 64-bit edges: a wild rectangle must not overflow.
  const std::int64_t right = std::int64_t{left} + width;
  const std::int64_t bottom = std::int64_t{top} + height;
  if (width <= 0 || height <= 0 || right > INT32_MAX || bottom > INT32_MAX) return false;
  *area = {left, top, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
  return true;
}

}  // namespace

bool FakeDesktop::CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width,
                                std::int32_t height, CxImage* out) {
  if (out == nullptr) return false;
  // Made into the picture handed in, as the real desktops do.
  Rect area;
  if (!CaptureArea(left, top, width, height, &area) || !ComposeArea(*out, area)) {
    out->Clear();
    return false;
  }
  return true;
}

bool FakeDesktop::CaptureScreenRows(std::int32_t left, std::int32_t top, std::int32_t width,
                                    std::int32_t height, CaptureRowSink* sink) {
  Rect area;
  if (sink == nullptr || !CaptureArea(left, top, width, height, &area)) return false;
  // Composed a few rows at a time into memory that stays in the cache.
  constexpr std::int32_t kBand = 16;
  for (std::int32_t y = area.top; y < area.bottom; y += kBand) {
    const Rect band{area.left, y, area.right, std::min(area.bottom, y + kBand)};
    if (!ComposeArea(band_, band)) return false;
    for (std::int32_t k = 0; k < band.Height(); ++k)
      sink->Row(y - area.top + k, band_.RowFromTop(k));
  }
  return true;
}

void FakeDesktop::DrawOutline(std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom, Color color) {
  outlines_.push_back({left, top, right, bottom, color, Now()});
}

CxImage FakeDesktop::Screenshot() {
  const Rect v = VirtualScreen();
  CxImage picture;
  CaptureScreen(v.left, v.top, v.Width(), v.Height(), &picture);
  return picture;
}

Color FakeDesktop::PixelAt(Point screen) {
  CxImage one;
  if (!CaptureScreen(screen.x, screen.y, 1, 1, &one)) return 0;
  const RgbQuad q = one.ReadPixel(0, 0);
  return MakeColor(q.red, q.green, q.blue);
}

bool FakeDesktop::WriteScreenBmp(const std::string& path) { return Screenshot().WriteBmp(path); }
