// Synthesized input, cursor, key state and screen metrics.
#include "platform/win32/win32_desktop_impl.h"

namespace win32 {

bool Win32Desktop::SendInput(const Input& input) {
  INPUT in{};
  if (input.kind == Input::Kind::Mouse) {
    in.type = INPUT_MOUSE;
    in.mi.dx = input.mouse.dx;
    in.mi.dy = input.mouse.dy;
    in.mi.mouseData = input.mouse.mouseData;
    in.mi.dwFlags = input.mouse.flags;
  } else {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = input.key.virtualKey;
    in.ki.wScan = input.key.scanCode;
    in.ki.dwFlags = input.key.flags;
    in.ki.time = input.key.time;
  }
  return ::SendInput(1, &in, sizeof(in)) == 1;
}

Point Win32Desktop::CursorPos() {
  POINT p{};
  if (!GetCursorPos(&p)) return {};
  return Point{p.x, p.y};
}

bool Win32Desktop::IsKeyDown(int virtualKey) {
  return (static_cast<unsigned short>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
}

bool Win32Desktop::MouseButtonsSwapped() { return GetSystemMetrics(SM_SWAPBUTTON) != 0; }

Size Win32Desktop::PrimaryScreenSize() {
  return Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Rect Win32Desktop::VirtualScreen() {
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return Rect{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
              y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace win32
