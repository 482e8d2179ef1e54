// The Desktop on the plain Win32 API. Private to platform/win32: one source
// file per area (windows, capture, input, time and messages).
#pragma once

#include <functional>
#include <map>

#include "platform/desktop.h"
#include "platform/win32/win32_api.h"

namespace win32 {

using SendInputFunction = UINT(WINAPI*)(UINT, LPINPUT, int);
// Sends one input through `send`. A release the system refuses (another
// desktop in front for a moment, a blocked input queue) would leave the
// button or key held for the user, so a release is tried a second time.
bool SendOneInput(INPUT* input, SendInputFunction send = ::SendInput);

// The extra information every input this process sends carries, so that
// the user's own can be told from it.
ULONG_PTR OwnInputTag();
// The low-level hook's view of the user's buttons once WatchUserMouse has
// started it, by the hook's message (slot 0 left, 1 right).
bool UserMouseWatched();
bool UserButtonDown(int slot);
std::uint32_t UserButtonPresses(int slot);
// What the hook does with one button message: ours teach it where the swap
// is applied, the rest are the user's.
void TakeMouseEvent(WPARAM message, bool ours);
// Called before each press this process sends, with its physical button.
void NoteOwnPress(int physical, bool swapped);
// The slot of the user's primary button.
int UserPrimarySlot(bool swapped);

inline HWND ToHwnd(WindowHandle w) { return reinterpret_cast<HWND>(w); }
inline WindowHandle FromHwnd(HWND h) { return reinterpret_cast<WindowHandle>(h); }

class Win32Desktop final : public Desktop {
 public:
  Win32Desktop() = default;
  ~Win32Desktop() override;
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  std::vector<WindowHandle> TopLevelWindows() override;
  bool IsWindow(WindowHandle w) override;
  std::string ClassName(WindowHandle w, std::size_t maxChars) override;
  std::string Title(WindowHandle w, std::size_t maxChars) override;
  bool IsVisible(WindowHandle w) override;
  bool IsMinimized(WindowHandle w) override;
  bool WindowRect(WindowHandle w, Rect* out) override;
  WindowHandle Parent(WindowHandle w) override;
  std::vector<WindowHandle> Descendants(WindowHandle w) override;
  WindowHandle WindowFromPoint(Point screen) override;
  WindowHandle DesktopWindow() override;
  WindowHandle ForegroundWindow() override;
  bool SetForegroundWindow(WindowHandle w) override;
  bool ResizeWindow(WindowHandle w, std::int32_t width, std::int32_t height) override;

  bool CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                     CxImage* out) override;
  bool CaptureScreenRows(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height, CaptureRowSink* sink) override;
  void DrawOutline(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   Color color) override;

  bool SendInput(const Input& input) override;
  Point CursorPos() override;
  bool IsKeyDown(int virtualKey) override;
  bool MouseButtonsSwapped() override;
  PrimaryButtonState UserPrimaryButton() override;
  Size PrimaryScreenSize() override;
  Rect WorkArea(WindowHandle w) override;
  Rect VirtualScreen() override;

  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;
  void PumpMessages() override;
  bool SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) override;
  void KillTimer(unsigned id) override;

 private:
  // The screen's pixels in 24-bit rows, bottom row first, `stride` bytes
  // apart, handed to `take` while they last.
  bool GrabScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                  const std::function<void(const std::uint8_t* bits, std::size_t stride)>& take);
  static LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  bool EnsureTimerWindow();
  void OnTimer(unsigned id);

  // Where our last absolute move sent the cursor, as sent; a button event
  // that follows carries it again (see SendInput).
  bool haveAbsoluteMove_ = false;
  MouseInput lastAbsoluteMove_{};

  // Message-only window that owns the timers; created on first use, on the
  // thread that arms the first timer.
  HWND timerWindow_ = nullptr;
  std::map<unsigned, TimerHandler> timers_;
};

}  // namespace win32
