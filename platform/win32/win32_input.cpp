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
    // Under Wine the pointer warp behind an injected absolute move reaches the
    // X server later; on a busy machine its motion event can put the cursor
    // back to an earlier point after a newer move, and a press then lands
    // where the last drag ended. A button event therefore carries the point
    // of the last absolute move; on Windows that changes nothing.
    constexpr std::uint32_t kAbsoluteMove = mouse_flags::Move | mouse_flags::Absolute;
    if ((input.mouse.flags & kAbsoluteMove) == kAbsoluteMove) {
      hasLastMove_ = true;
      lastMove_ = input.mouse;
    } else if ((input.mouse.flags & mouse_flags::Move) == 0 && hasLastMove_) {
      in.mi.dx = lastMove_.dx;
      in.mi.dy = lastMove_.dy;
      in.mi.dwFlags |= lastMove_.flags & (kAbsoluteMove | mouse_flags::VirtualDesk);
    }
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
