// Window enumeration and queries, foreground and resizing.
#include <string>
#include <vector>

#include "platform/win32/win32_desktop_impl.h"
#include "platform/win32/win32_text.h"

namespace win32 {
namespace {

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<WindowHandle>*>(param)->push_back(FromHwnd(hwnd));
  return TRUE;
}

// The OS fills a buffer of n characters with at most n - 1 of them, so the
// buffer holds one more than the caller's limit.
template <typename ReadFn>
std::string ReadText(std::size_t maxChars, ReadFn read) {
  if (maxChars == 0) return {};
  constexpr std::size_t kLimit = 1u << 20;
  if (maxChars > kLimit) maxChars = kLimit;
  std::vector<wchar_t> buffer(maxChars + 1, L'\0');
  const int length = read(buffer.data(), static_cast<int>(buffer.size()));
  return Narrow(buffer.data(), length);
}

}  // namespace

std::vector<WindowHandle> Win32Desktop::TopLevelWindows() {
  std::vector<WindowHandle> windows;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool Win32Desktop::IsWindow(WindowHandle w) { return w != 0 && ::IsWindow(ToHwnd(w)); }

std::string Win32Desktop::ClassName(WindowHandle w, std::size_t maxChars) {
  if (w == 0) return {};
  return ReadText(
      maxChars, [w](wchar_t* buffer, int size) { return GetClassNameW(ToHwnd(w), buffer, size); });
}

std::string Win32Desktop::Title(WindowHandle w, std::size_t maxChars) {
  if (w == 0) return {};
  return ReadText(
      maxChars, [w](wchar_t* buffer, int size) { return GetWindowTextW(ToHwnd(w), buffer, size); });
}

bool Win32Desktop::IsVisible(WindowHandle w) { return w != 0 && IsWindowVisible(ToHwnd(w)); }

bool Win32Desktop::IsMinimized(WindowHandle w) { return w != 0 && IsIconic(ToHwnd(w)); }

bool Win32Desktop::WindowRect(WindowHandle w, Rect* out) {
  RECT r{};
  if (w == 0 || !GetWindowRect(ToHwnd(w), &r)) return false;
  *out = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

// The containing window, not the owner: GetParent would hand back the owner of
// a popup, and a popup that covers the game would then pass for part of it.
WindowHandle Win32Desktop::Parent(WindowHandle w) {
  if (w == 0) return 0;
  const HWND parent = GetAncestor(ToHwnd(w), GA_PARENT);
  return parent == GetDesktopWindow() ? 0 : FromHwnd(parent);
}

std::vector<WindowHandle> Win32Desktop::Descendants(WindowHandle w) {
  std::vector<WindowHandle> windows;
  // A null parent would enumerate the top-level windows instead.
  if (w != 0) EnumChildWindows(ToHwnd(w), CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

WindowHandle Win32Desktop::WindowFromPoint(Point screen) {
  return FromHwnd(::WindowFromPoint(POINT{screen.x, screen.y}));
}

WindowHandle Win32Desktop::DesktopWindow() { return FromHwnd(GetDesktopWindow()); }

WindowHandle Win32Desktop::ForegroundWindow() { return FromHwnd(GetForegroundWindow()); }

bool Win32Desktop::SetForegroundWindow(WindowHandle w) {
  if (!IsWindow(w)) return false;
  const HWND target = ToHwnd(w);
  if (::SetForegroundWindow(target) && GetForegroundWindow() == target) return true;
  // The system refuses the foreground to a process that the user is not
  // working with; sharing the input state with the current foreground thread
  // for a moment lifts that, without synthesizing keys the game would see.
  const DWORD ours = GetCurrentThreadId();
  const DWORD theirs = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const bool attached = theirs != 0 && theirs != ours && AttachThreadInput(ours, theirs, TRUE);
  BringWindowToTop(target);
  ::SetForegroundWindow(target);
  if (attached) AttachThreadInput(ours, theirs, FALSE);
  return GetForegroundWindow() == target;
}

bool Win32Desktop::ResizeWindow(WindowHandle w, std::int32_t width, std::int32_t height) {
  if (!IsWindow(w)) return false;
  // Asynchronous for another thread's window, so a hung browser cannot hang us.
  return SetWindowPos(ToHwnd(w), nullptr, 0, 0, width, height,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS) != 0;
}

}  // namespace win32
