// Synthesized input, cursor, key state and screen metrics.
#include "platform/win32/win32_desktop_impl.h"

namespace win32 {

bool SendOneInput(INPUT* input, SendInputFunction send) {
  if (send(1, input, sizeof(INPUT)) == 1) return true;
  constexpr DWORD kMouseReleases =
      MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTUP | MOUSEEVENTF_MIDDLEUP | MOUSEEVENTF_XUP;
  const bool release = input->type == INPUT_MOUSE ? (input->mi.dwFlags & kMouseReleases) != 0
                                                  : (input->ki.dwFlags & KEYEVENTF_KEYUP) != 0;
  return release && send(1, input, sizeof(INPUT)) == 1;
}

bool Win32Desktop::SendInput(const Input& input) {
  INPUT in{};
  if (input.kind == Input::Kind::Mouse) {
    MouseInput m = input.mouse;
    constexpr std::uint32_t kButtons = mouse_flags::LeftDown | mouse_flags::LeftUp |
                                       mouse_flags::RightDown | mouse_flags::RightUp |
                                       mouse_flags::MiddleDown | mouse_flags::MiddleUp;
    const bool absoluteMove =
        (m.flags & mouse_flags::Move) != 0 && (m.flags & mouse_flags::Absolute) != 0;
    if (absoluteMove) {
      haveAbsoluteMove_ = true;
      lastAbsoluteMove_ = m;
    } else if ((m.flags & mouse_flags::Move) == 0 && (m.flags & ~kButtons) == 0 &&
               haveAbsoluteMove_) {
      // Wine can take a press that follows a move at once at the cursor's
      // place before that move; a press that names the place itself lands
      // there. Windows sees the same move twice, which changes nothing.
      m.dx = lastAbsoluteMove_.dx;
      m.dy = lastAbsoluteMove_.dy;
      m.flags |= lastAbsoluteMove_.flags &
                 (mouse_flags::Move | mouse_flags::Absolute | mouse_flags::VirtualDesk);
    } else {
      haveAbsoluteMove_ = false;
    }
    in.type = INPUT_MOUSE;
    in.mi.dx = m.dx;
    in.mi.dy = m.dy;
    in.mi.mouseData = m.mouseData;
    in.mi.dwFlags = m.flags;
    in.mi.dwExtraInfo = OwnInputTag();
    if ((m.flags & (mouse_flags::LeftDown | mouse_flags::RightDown)) != 0) {
      NoteOwnPress((m.flags & mouse_flags::LeftDown) != 0 ? 0 : 1, MouseButtonsSwapped());
    }
  } else {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = input.key.virtualKey;
    in.ki.wScan = input.key.scanCode;
    in.ki.dwFlags = input.key.flags;
    in.ki.time = input.key.time;
  }
  return SendOneInput(&in);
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

Desktop::PrimaryButtonState Win32Desktop::UserPrimaryButton() {
  if (!UserMouseWatched()) return Desktop::UserPrimaryButton();
  const int slot = UserPrimarySlot(MouseButtonsSwapped());
  PrimaryButtonState b;
  b.down = UserButtonDown(slot);
  b.presses = UserButtonPresses(slot);
  b.apart = true;
  return b;
}

Size Win32Desktop::PrimaryScreenSize() {
  return Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Rect Win32Desktop::WorkArea(WindowHandle w) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR monitor = MonitorFromWindow(reinterpret_cast<HWND>(w), MONITOR_DEFAULTTOPRIMARY);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return Desktop::WorkArea(w);
  return Rect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

Rect Win32Desktop::VirtualScreen() {
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return Rect{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
              y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace win32
