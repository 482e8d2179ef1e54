#include "platform/wayland/wayland_pixels.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstring>

#include "imaging/cximage.h"

namespace wayland {
namespace {

constexpr std::uint32_t Fourcc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 8) |
         (static_cast<std::uint32_t>(c) << 16) | (static_cast<std::uint32_t>(d) << 24);
}

}  // namespace

FrameFormat FrameFormatOf(std::uint32_t shmFormat) {
  // The alpha byte of a frame of the screen is the pad byte's twin.
  switch (shmFormat) {
    case 0:
    case 1:
      return FrameFormat::Xrgb;
    case Fourcc('X', 'B', '2', '4'):
    case Fourcc('A', 'B', '2', '4'):
      return FrameFormat::Xbgr;
    default:
      return FrameFormat::Unsupported;
  }
}

void CopyFrame(const std::uint8_t* frame, std::int32_t width, std::int32_t height,
               std::int32_t stride, FrameFormat format, bool yInvert, std::int32_t left,
               std::int32_t top, CxImage* image) {
  if (frame == nullptr || image == nullptr || format == FrameFormat::Unsupported) return;
  const std::int64_t x0 = std::max<std::int64_t>(left, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{left} + image->Width(), width);
  const std::int64_t y0 = std::max<std::int64_t>(top, 0);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{top} + image->Height(), height);
  if (x1 <= x0 || y1 <= y0) return;
  // Little-endian words: XRGB8888 is blue, green, red, pad in memory.
  const int blue = format == FrameFormat::Xrgb ? 0 : 2;
  const int red = 2 - blue;
  for (std::int64_t y = y0; y < y1; ++y) {
    const std::int64_t source = yInvert ? height - 1 - y : y;
    const std::uint8_t* in = frame + source * stride + 4 * x0;
    std::uint8_t* out = image->RowFromTop(static_cast<int>(y - top));
    if (out == nullptr) continue;
    out += 3 * (x0 - left);
    for (std::int64_t x = x0; x < x1; ++x, in += 4, out += 3) {
      out[0] = in[blue];
      out[1] = in[1];
      out[2] = in[red];
    }
  }
}

std::uint32_t KeySymOf(int virtualKey) {
  if (virtualKey >= '0' && virtualKey <= '9') return XKB_KEY_0 + (virtualKey - '0');
  if (virtualKey >= 'A' && virtualKey <= 'Z') return XKB_KEY_a + (virtualKey - 'A');
  if (virtualKey >= 0x70 && virtualKey <= 0x7B) return XKB_KEY_F1 + (virtualKey - 0x70);
  switch (virtualKey) {
    case 0x08:
      return XKB_KEY_BackSpace;
    case 0x09:
      return XKB_KEY_Tab;
    case 0x0D:
      return XKB_KEY_Return;
    case 0x10:
    case 0xA0:
      return XKB_KEY_Shift_L;
    case 0xA1:
      return XKB_KEY_Shift_R;
    case 0x11:
    case 0xA2:
      return XKB_KEY_Control_L;
    case 0xA3:
      return XKB_KEY_Control_R;
    case 0x12:
    case 0xA4:
      return XKB_KEY_Alt_L;
    case 0x13:
      return XKB_KEY_Pause;
    case 0x1B:
      return XKB_KEY_Escape;
    case 0x20:
      return XKB_KEY_space;
    case 0x21:
      return XKB_KEY_Prior;
    case 0x22:
      return XKB_KEY_Next;
    case 0x23:
      return XKB_KEY_End;
    case 0x24:
      return XKB_KEY_Home;
    case 0x25:
      return XKB_KEY_Left;
    case 0x26:
      return XKB_KEY_Up;
    case 0x27:
      return XKB_KEY_Right;
    case 0x28:
      return XKB_KEY_Down;
    case 0x2D:
      return XKB_KEY_Insert;
    case 0x2E:
      return XKB_KEY_Delete;
    case 0xBB:
      return XKB_KEY_equal;  // the plus key of a US keyboard
    case 0xBD:
      return XKB_KEY_minus;
    default:
      return 0;
  }
}

Point AbsolutePoint(std::int32_t dx, std::int32_t dy, const Rect& area) {
  const auto scale = [](std::int32_t d, std::int32_t size) {
    const std::int64_t v = std::clamp<std::int64_t>(d, 0, 65535);
    return static_cast<std::int32_t>((v * size) >> 16);
  };
  return {area.left + scale(dx, area.Width()), area.top + scale(dy, area.Height())};
}

bool BlackCapture(std::int32_t width, std::int32_t height, bool alive, CxImage* out) {
  if (out == nullptr) return false;
  if (width <= 0 || height <= 0 || !alive) {
    out->Clear();
    return false;
  }
  if (!out->CreateForOverwrite(width, height, 24)) return false;
  for (std::int32_t y = 0; y < height; ++y) std::memset(out->RowFromTop(y), 0, 3u * width);
  return true;
}

}  // namespace wayland
