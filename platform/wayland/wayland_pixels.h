// What the Wayland desktop computes without a compositor: pixel formats of a
// copied frame, the Windows virtual keys as key symbols, absolute pointer
// positions. Kept apart so that tests check them on their own.
#pragma once

#include <cstdint>

#include "platform/desktop.h"

class CxImage;

namespace wayland {

// The 32-bit formats of wl_shm a compositor copies frames into.
enum class FrameFormat { Unsupported, Xrgb, Xbgr };
// wl_shm's format codes: 0 and 1 are ARGB8888 and XRGB8888; the others are
// DRM fourcc codes.
FrameFormat FrameFormatOf(std::uint32_t shmFormat);

// Copies the part of a frame (width x height, stride bytes a row, row 0 at
// the top unless yInvert) that lies under the capture rectangle (left, top,
// image's size) into the 24-bit image, counted from its top; the rest of the
// image is left as it is.
void CopyFrame(const std::uint8_t* frame, std::int32_t width, std::int32_t height,
               std::int32_t stride, FrameFormat format, bool yInvert, std::int32_t left,
               std::int32_t top, CxImage* image);

// The capture's picture made ready, width x height and black (what lies
// outside the screen reads); false, the picture emptied where it exists,
// when there is nothing to capture from or no such picture can be made.
bool BlackCapture(std::int32_t width, std::int32_t height, bool alive, CxImage* out);

// The XKB key symbol of a Windows virtual key the program sends; 0 for none.
std::uint32_t KeySymOf(int virtualKey);

// Where an absolute move (0..65535 over area, as Windows maps it) lands.
Point AbsolutePoint(std::int32_t dx, std::int32_t dy, const Rect& area);

// What a mouse send's flag presses or releases: the button's Linux input
// event code (BTN_LEFT and on), which both Wayland ways send, and the
// virtual key the desktop then reports held.
struct ButtonChange {
  std::uint32_t flag;
  std::uint32_t code;
  int key;
  bool down;
};
inline constexpr ButtonChange kButtonChanges[] = {
    {mouse_flags::LeftDown, 0x110, virtual_keys::LeftButton, true},
    {mouse_flags::LeftUp, 0x110, virtual_keys::LeftButton, false},
    {mouse_flags::RightDown, 0x111, virtual_keys::RightButton, true},
    {mouse_flags::RightUp, 0x111, virtual_keys::RightButton, false},
    {mouse_flags::MiddleDown, 0x112, virtual_keys::MiddleButton, true},
    {mouse_flags::MiddleUp, 0x112, virtual_keys::MiddleButton, false},
};

}  // namespace wayland
