// Screen capture into a CxImage, and the diagnostic outline.
#include <algorithm>
#include <cstring>
#include <utility>

#include "imaging/cximage.h"
#include "platform/win32/win32_desktop_impl.h"

namespace win32 {
namespace {

// Releases what a capture borrowed, in reverse order, whatever path it leaves by.
struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() {
    if (dc != nullptr) ReleaseDC(nullptr, dc);
  }
};
struct MemoryDc {
  HDC dc;
  HGDIOBJ previous = nullptr;
  explicit MemoryDc(HDC like) : dc(CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    if (previous != nullptr) SelectObject(dc, previous);
    if (dc != nullptr) DeleteDC(dc);
  }
};
struct GdiObject {
  HGDIOBJ handle;
  ~GdiObject() {
    if (handle != nullptr) DeleteObject(handle);
  }
};

}  // namespace

bool Win32Desktop::GrabScreen(
    std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
    const std::function<void(const std::uint8_t* bits, std::size_t stride)>& take) {
  ScreenDc screen;
  if (screen.dc == nullptr) return false;

  // A DIB section of a picture's layout: 24 bits whatever the screen depth,
  // bottom-up, rows padded to four bytes.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  GdiObject dib{CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
  if (dib.handle == nullptr || bits == nullptr) return false;
  // Declared after the DIB so that it lets go of it before the DIB is deleted.
  MemoryDc memory(screen.dc);
  if (memory.dc == nullptr) return false;
  memory.previous = SelectObject(memory.dc, dib.handle);
  // Zero it ourselves: outside every monitor must read black, and what the
  // screen DC gives there is not defined.
  const std::size_t stride = (3 * static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  std::memset(bits, 0, stride * static_cast<std::size_t>(height));

  // Only the part on the virtual screen is copied.
  const Rect desk = VirtualScreen();
  const std::int64_t right = std::int64_t{left} + width;
  const std::int64_t bottom = std::int64_t{top} + height;
  const std::int32_t x0 = std::max(left, desk.left);
  const std::int32_t y0 = std::max(top, desk.top);
  const auto x1 = static_cast<std::int32_t>(std::min<std::int64_t>(right, desk.right));
  const auto y1 = static_cast<std::int32_t>(std::min<std::int64_t>(bottom, desk.bottom));
  if (x1 > x0 && y1 > y0) {
    if (!BitBlt(memory.dc, x0 - left, y0 - top, x1 - x0, y1 - y0, screen.dc, x0, y0, SRCCOPY)) {
      return false;
    }
    GdiFlush();
  }
  take(static_cast<const std::uint8_t*>(bits), stride);
  return true;
}

bool Win32Desktop::CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width,
                                 std::int32_t height, CxImage* out) {
  if (out == nullptr) return false;
  if (width <= 0 || height <= 0) {
    out->Clear();
    return false;
  }
  // Captured into the picture handed in: its memory is kept from the last
  // capture of that size. A failure leaves it empty.
  CxImage& image = *out;
  // Every row is copied from the DIB.
  if (!image.CreateForOverwrite(width, height, 24)) return false;
  EmptiedUnlessKept result(image);
  const bool ok = GrabScreen(left, top, width, height, [&](const std::uint8_t* bits, std::size_t) {
    // The DIB has the picture's own layout.
    std::memcpy(image.PixelRows(), bits,
                std::size_t{image.RowStride()} * static_cast<std::size_t>(height));
  });
  if (ok) result.Keep();
  return ok;
}

bool Win32Desktop::CaptureScreenRows(std::int32_t left, std::int32_t top, std::int32_t width,
                                     std::int32_t height, CaptureRowSink* sink) {
  if (sink == nullptr || width <= 0 || height <= 0) return false;
  return GrabScreen(left, top, width, height, [&](const std::uint8_t* bits, std::size_t stride) {
    for (std::int32_t y = 0; y < height; ++y) {
      sink->Row(y, bits + stride * static_cast<std::size_t>(height - 1 - y));
    }
  });
}

void Win32Desktop::DrawOutline(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom, Color color) {
  ScreenDc screen;
  if (screen.dc == nullptr) return;
  GdiObject pen{CreatePen(PS_SOLID, 1, static_cast<COLORREF>(color & 0xFFFFFFu))};
  if (pen.handle == nullptr) return;
  const HGDIOBJ previous = SelectObject(screen.dc, pen.handle);
  const POINT corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  Polyline(screen.dc, corners, 5);
  SelectObject(screen.dc, previous);
}

}  // namespace win32
