// Tick, sleep, the message pump and window timers.
#include <utility>

#include "platform/win32/win32_desktop_impl.h"

namespace win32 {
namespace {

constexpr wchar_t kTimerWindowClass[] = L"QuarroMimboTimers";

}  // namespace

std::uint32_t Win32Desktop::TickCount() { return GetTickCount(); }

void Win32Desktop::Sleep(std::uint32_t ms) { ::Sleep(ms); }

void Win32Desktop::PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Not ours to swallow: the loop that owns the program must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool Win32Desktop::SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) {
  if (!handler || !EnsureTimerWindow()) return false;
  if (::SetTimer(timerWindow_, id, ms, nullptr) == 0) return false;
  timers_[id] = std::move(handler);
  return true;
}

void Win32Desktop::KillTimer(unsigned id) {
  if (timerWindow_ != nullptr) ::KillTimer(timerWindow_, id);
  timers_.erase(id);
}

bool Win32Desktop::EnsureTimerWindow() {
  if (timerWindow_ != nullptr) return true;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = TimerWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kTimerWindowClass;
  // Already registered by an earlier desktop of this process is fine.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  timerWindow_ = CreateWindowExW(0, kTimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 instance, this);
  return timerWindow_ != nullptr;
}

LRESULT CALLBACK Win32Desktop::TimerWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (msg == WM_TIMER) {
    auto* self = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
      self->OnTimer(static_cast<unsigned>(wp));
      return 0;
    }
  } else if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void Win32Desktop::OnTimer(unsigned id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // A copy, so the handler may re-arm or kill its own timer while it runs.
  const TimerHandler handler = it->second;
  handler(id);
}

}  // namespace win32
