// Screen capture into a CxImage (shared memory when the server offers it, a
// plain XGetImage otherwise), and the diagnostic outline.
#include <algorithm>
#include <cstring>

#include "imaging/cximage.h"
#include "platform/x11/x11_desktop_impl.h"

namespace x11 {
namespace {

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// One channel scaled to 8 bits, whatever width the visual gives it.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const unsigned long value = (pixel & mask) >> ShiftOf(mask);
  const unsigned long max = mask >> ShiftOf(mask);
  return static_cast<std::uint8_t>(value * 255 / max);
}

// Rows of an X image into the image at (atX, atY), counted from its top.
void CopyRows(const XImage& from, CxImage* to, int atX, int atY) {
  const bool common = from.bits_per_pixel == 32 && from.byte_order == LSBFirst &&
                      from.red_mask == 0xFF0000 && from.green_mask == 0xFF00 &&
                      from.blue_mask == 0xFF;
  for (int y = 0; y < from.height; ++y) {
    std::uint8_t* row = to->RowFromTop(atY + y);
    if (row == nullptr) continue;
    std::uint8_t* out = row + 3 * atX;
    if (common) {
      // Blue, green, red, pad: the image's own order less the pad byte.
      const auto* in = reinterpret_cast<const std::uint8_t*>(from.data) +
                       static_cast<std::size_t>(y) * static_cast<std::size_t>(from.bytes_per_line);
      for (int x = 0; x < from.width; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    } else {
      auto* image = const_cast<XImage*>(&from);
      for (int x = 0; x < from.width; ++x, out += 3) {
        const unsigned long pixel = XGetPixel(image, x, y);
        out[0] = Channel(pixel, from.blue_mask);
        out[1] = Channel(pixel, from.green_mask);
        out[2] = Channel(pixel, from.red_mask);
      }
    }
  }
}

}  // namespace

bool XDesktop::EnsureSharedSegment(std::size_t bytes) {
  if (segmentBytes_ >= bytes) return true;
  ReleaseSharedSegment();
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  segment_.shmid = id;
  segment_.shmaddr = static_cast<char*>(address);
  segment_.readOnly = False;
  bool attached = false;
  {
    ErrorTrap trap(display_);
    attached = XShmAttach(display_, &segment_) != 0 && !trap.Failed();
  }
  // Marked for removal now, so it goes with the last detach even if we die.
  shmctl(id, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(segment_.shmaddr);
    segment_ = {};
    // A server that cannot attach our memory (another machine) never will.
    shm_ = false;
    return false;
  }
  segmentBytes_ = bytes;
  return true;
}

void XDesktop::ReleaseSharedSegment() {
  if (segmentBytes_ == 0) return;
  XShmDetach(display_, &segment_);
  XSync(display_, False);
  shmdt(segment_.shmaddr);
  segment_ = {};
  segmentBytes_ = 0;
}

bool XDesktop::GrabRegion(int x, int y, int width, int height, CxImage* image, int atX, int atY) {
  Visual* visual = DefaultVisual(display_, screen_);
  const auto depth = static_cast<unsigned>(DefaultDepth(display_, screen_));
  if (shm_) {
    XImage* shared = XShmCreateImage(display_, visual, depth, ZPixmap, nullptr, &segment_,
                                     static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (shared != nullptr) {
      const std::size_t bytes =
          static_cast<std::size_t>(shared->bytes_per_line) * static_cast<std::size_t>(height);
      bool ok = false;
      if (EnsureSharedSegment(bytes)) {
        shared->obdata = reinterpret_cast<char*>(&segment_);
        shared->data = segment_.shmaddr;
        ErrorTrap trap(display_);
        ok = XShmGetImage(display_, root_, shared, x, y, AllPlanes) != 0 && !trap.Failed();
        if (ok) CopyRows(*shared, image, atX, atY);
      }
      shared->data = nullptr;  // the segment is ours to keep
      XDestroyImage(shared);
      if (ok) return true;
    }
    // Any failure but a refused attach (the screen shrank under this
    // capture, no segment to be had now) is this capture's alone: it is
    // taken without shared memory, and the next one tries it again.
  }
  ErrorTrap trap(display_);
  XImage* plain = XGetImage(display_, root_, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (plain == nullptr) return false;
  CopyRows(*plain, image, atX, atY);
  XDestroyImage(plain);
  return true;
}

bool XDesktop::CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height, CxImage* out) {
  if (out == nullptr) return false;
  if (width <= 0 || height <= 0) {
    out->Clear();
    return false;
  }
  // Captured into the picture handed in: its memory is kept from the last
  // capture of that size. A failure leaves it empty.
  CxImage& image = *out;
  if (!image.CreateForOverwrite(width, height, 24)) return false;
  EmptiedUnlessKept result(image);
  // Outside the screen reads black.
  for (std::int32_t y = 0; y < height; ++y) std::memset(image.RowFromTop(y), 0, 3u * width);

  RefreshMonitors();
  const Point at = ToRoot({left, top});
  const std::int64_t x0 = std::max<std::int64_t>(at.x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(at.y, 0);
  const std::int64_t x1 =
      std::min<std::int64_t>(std::int64_t{at.x} + width, DisplayWidth(display_, screen_));
  const std::int64_t y1 =
      std::min<std::int64_t>(std::int64_t{at.y} + height, DisplayHeight(display_, screen_));
  if (x1 > x0 && y1 > y0) {
    if (!GrabRegion(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                    static_cast<int>(y1 - y0), &image, static_cast<int>(x0 - at.x),
                    static_cast<int>(y0 - at.y))) {
      return false;
    }
  }
  result.Keep();
  return true;
}

void XDesktop::DrawOutline(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom, Color color) {
  if (right < left || bottom < top) return;
  RefreshMonitors();
  const Point at = ToRoot({left, top});
  XGCValues values{};
  values.subwindow_mode = IncludeInferiors;
  values.foreground = (static_cast<unsigned long>(RedOf(color)) << 16) |
                      (static_cast<unsigned long>(GreenOf(color)) << 8) | BlueOf(color);
  GC gc = XCreateGC(display_, root_, GCSubwindowMode | GCForeground, &values);
  XDrawRectangle(display_, root_, gc, at.x, at.y, static_cast<unsigned>(right - left),
                 static_cast<unsigned>(bottom - top));
  XFreeGC(display_, gc);
  XFlush(display_);
}

}  // namespace x11
