// The Desktop on Xlib, XTest and MIT-SHM. Private to platform/x11: one source
// file per area (windows, capture, input, time and messages). Screen
// coordinates are the Windows ones: the primary monitor's top-left is (0, 0),
// so the root window's origin may lie at negative coordinates.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/shm.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/window_timers.h"
#include "platform/x11/x11_desktop.h"

namespace x11 {

inline Window ToWindow(WindowHandle w) { return static_cast<Window>(w); }
inline WindowHandle FromWindow(Window w) { return static_cast<WindowHandle>(w); }

// Catches the errors a request on a window that has just gone away raises,
// instead of Xlib's default handler ending the process.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Waits for the server to answer everything sent so far.
  bool Failed();

 private:
  Display* display_;
  XErrorHandler previous_;
};

class XDesktop final : public X11Desktop {
 public:
  XDesktop(Display* display, bool sharedMemory);
  ~XDesktop() override;
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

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
  void DrawOutline(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   Color color) override;

  bool SendInput(const Input& input) override;
  Point CursorPos() override;
  bool IsKeyDown(int virtualKey) override;
  bool MouseButtonsSwapped() override;
  PrimaryButtonState UserPrimaryButton() override;
  Size PrimaryScreenSize() override;
  Rect VirtualScreen() override;

  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;
  void PumpMessages() override;
  bool SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) override;
  void KillTimer(unsigned id) override;

  void WaitForMessages(std::uint32_t maxMs) override;
  bool GrabHotKey(int virtualKey, std::function<void()> onPress) override;
  void Wake() override;
  bool UsesSharedMemory() const override { return shm_; }

 private:
  struct Atoms {
    Atom wmState, wmName, netWmName, utf8String, netClientListStacking, netActiveWindow,
        netSupportingWmCheck, netWmState, netWmStateHidden;
  };

  // --- windows ---
  bool HasWindowManager();
  bool ReadProperty(Window w, Atom property, Atom type, int format,
                    std::vector<unsigned long>* values);
  bool IsClient(Window w);
  // The window manager's client inside a frame, or the frame itself.
  Window ClientOf(Window w);
  // The root's child that holds w.
  Window RootChildOf(Window w);

  // --- screen geometry ---
  // The primary monitor in root coordinates; refreshed now and then, and at
  // once after the screen changed size.
  void RefreshMonitors();
  // Applies a screen change (RandR) to what Xlib knows of the screen; false
  // for any other event.
  bool TakeScreenChange(XEvent* e);
  Point ToRoot(Point screen) const { return {screen.x + origin_.x, screen.y + origin_.y}; }

  // --- capture ---
  bool GrabRegion(int x, int y, int width, int height, CxImage* image, int atX, int atY);
  bool EnsureSharedSegment(std::size_t bytes);
  void ReleaseSharedSegment();

  // --- input ---
  void MouseFlags(const MouseInput& m);
  bool NumLockOn();
  void TapNumLock();
  // The user's hand: raw button events on a connection of their own.
  bool WatchHand();
  void TakeHandEvents(unsigned primary);

  // --- time ---
  std::uint64_t NowMs() const;

  Display* display_;
  Window root_;
  int screen_;
  Atoms atoms_{};
  bool shm_ = false;
  XShmSegmentInfo segment_{};
  std::size_t segmentBytes_ = 0;

  Point origin_;  // the primary monitor's top-left in root coordinates
  Size primary_;
  std::uint64_t monitorsReadAt_ = 0;
  bool monitorsRead_ = false;
  int randrEvents_ = -1;  // RandR's first event number; -1 without RandR

  WindowTimers timers_;
  std::map<unsigned, std::function<void()>> hotKeys_;  // by key code
  KeyCode numLockFor_ = 0;  // the key held down that NumLock was turned on for

  bool handTried_ = false;
  Display* hand_ = nullptr;  // raw button events, read only by TakeHandEvents
  int xiOpcode_ = -1;
  int xtestPointer_ = -1;          // the XTest device our pointer input comes from
  std::uint32_t handDown_ = 0;     // physical buttons the user holds, bit n for button n
  std::uint32_t handPresses_ = 0;  // presses of the primary button
  int wakePipe_[2] = {-1, -1};
};

}  // namespace x11
