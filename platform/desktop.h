// The one boundary between the program and the operating system.
//
// Everything that decides is portable and talks to a Desktop; the win32
// implementation is the product, the fake one is a working simulation for
// tests. Keep this close to what the OS offers: a boundary, not a framework.
// No platform type may appear here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/color.h"

class CxImage;

// Opaque window identity; 0 is "no window".
using WindowHandle = std::uintptr_t;

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// As the OS reports window rectangles: right and bottom are exclusive, so the
// width is right - left. (Rectangles on the game picture are inclusive; that
// convention belongs to the imaging and screen code, not to this boundary.)
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The class of the one window a desktop that tells no windows at all shows
// (a screen cast): the whole monitor, in which a browser's page may be.
inline constexpr char kWholeScreenWindowClass[] = "whole-screen";

// One synthesized input, shaped like the OS's own input record so that the
// win32 side passes it through unchanged.
struct MouseInput {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t mouseData = 0;
  std::uint32_t flags = 0;
};
struct KeyInput {
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  std::uint32_t flags = 0;
  std::uint32_t time = 0;
};
struct Input {
  enum class Kind { Mouse, Keyboard } kind = Kind::Mouse;
  MouseInput mouse;
  KeyInput key;
  static Input Mouse(MouseInput m) { return Input{Kind::Mouse, m, {}}; }
  static Input Key(KeyInput k) { return Input{Kind::Keyboard, {}, k}; }
};

namespace mouse_flags {
constexpr std::uint32_t Move = 0x0001;
constexpr std::uint32_t LeftDown = 0x0002;
constexpr std::uint32_t LeftUp = 0x0004;
constexpr std::uint32_t RightDown = 0x0008;
constexpr std::uint32_t RightUp = 0x0010;
constexpr std::uint32_t MiddleDown = 0x0020;
constexpr std::uint32_t MiddleUp = 0x0040;
constexpr std::uint32_t VirtualDesk = 0x4000;
constexpr std::uint32_t Absolute = 0x8000;
}  // namespace mouse_flags

namespace key_flags {
constexpr std::uint32_t KeyUp = 0x0002;
}  // namespace key_flags

namespace virtual_keys {
constexpr int LeftButton = 0x01;
constexpr int RightButton = 0x02;
constexpr int MiddleButton = 0x04;
constexpr int Control = 0x11;
constexpr int Digit0 = 0x30;
}  // namespace virtual_keys

// Takes a capture's rows as they are made: 24-bit blue, green, red, counted
// from the top; the memory is the desktop's, valid during the call only.
class CaptureRowSink {
 public:
  virtual void Row(std::int32_t y, const std::uint8_t* bgr) = 0;

 protected:
  ~CaptureRowSink() = default;
};

class Desktop {
 public:
  using TimerHandler = std::function<void(unsigned id)>;

  virtual ~Desktop() = default;

  // --- windows ---
  // Top-level windows in the system's enumeration order (front to back).
  virtual std::vector<WindowHandle> TopLevelWindows() = 0;
  virtual bool IsWindow(WindowHandle w) = 0;
  // At most maxChars characters, as the OS truncates them.
  virtual std::string ClassName(WindowHandle w, std::size_t maxChars) = 0;
  virtual std::string Title(WindowHandle w, std::size_t maxChars) = 0;
  virtual bool IsVisible(WindowHandle w) = 0;
  virtual bool IsMinimized(WindowHandle w) = 0;
  // Outer rectangle (frame included) in screen coordinates.
  virtual bool WindowRect(WindowHandle w, Rect* out) = 0;
  // The window that contains w; 0 for a top-level window. Never the owner of
  // a popup: a popup over a window is not part of it.
  virtual WindowHandle Parent(WindowHandle w) = 0;
  // Every descendant, depth first, as the OS enumerates child windows.
  virtual std::vector<WindowHandle> Descendants(WindowHandle w) = 0;
  virtual WindowHandle WindowFromPoint(Point screen) = 0;
  virtual WindowHandle DesktopWindow() = 0;
  virtual WindowHandle ForegroundWindow() = 0;
  virtual bool SetForegroundWindow(WindowHandle w) = 0;
  // New outer size; position and z-order stay.
  virtual bool ResizeWindow(WindowHandle w, std::int32_t width, std::int32_t height) = 0;
  // False where the system tells no window's place (Wayland): every window's
  // rectangle is then the whole screen it is on.
  virtual bool WindowRectsKnown() { return true; }

  // --- pixels ---
  // Copies width x height screen pixels from (left, top) into a 24-bit image.
  // Pixels outside every monitor come back black. False when nothing could be
  // captured; *out is then left empty.
  virtual bool CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height, CxImage* out) = 0;
  // The same capture handed over a row at a time, top first, each row while
  // it is still in the cache (a picture updated in place compares it with
  // its own there). False when nothing could be captured, rows perhaps
  // handed over before the failure, or when this desktop does not offer it
  // (then no row is).
  virtual bool CaptureScreenRows(std::int32_t left, std::int32_t top, std::int32_t width,
                                 std::int32_t height, CaptureRowSink* sink) {
    (void)left, (void)top, (void)width, (void)height, (void)sink;
    return false;
  }
  // A one-pixel outline on the screen through the four inclusive corners,
  // for diagnostics only.
  virtual void DrawOutline(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom, Color color) = 0;

  // --- input ---
  virtual bool SendInput(const Input& input) = 0;
  virtual Point CursorPos() = 0;
  // The high bit of the asynchronous key state: the key is down right now.
  virtual bool IsKeyDown(int virtualKey) = 0;
  virtual bool MouseButtonsSwapped() = 0;
  // The user's own primary button (the right one when swapped), told apart
  // from the input this program sends where the desktop can: there the
  // program's own release does not end a press the user's hand holds.
  struct PrimaryButtonState {
    bool down = false;          // held now
    std::uint32_t presses = 0;  // times it went down, from some start
    bool apart = false;         // false: down is the key state, no presses
  };
  virtual PrimaryButtonState UserPrimaryButton();
  // Times the user's own hand moved the pointer, from some start, where the
  // desktop tells it from this program's moves (a screen cast's cursor, at
  // places the program did not put it); always 0 where it cannot.
  virtual std::uint32_t UserPointerMoves() { return 0; }
  virtual Size PrimaryScreenSize() = 0;
  // The work area (the monitor less its taskbars) of the monitor that shows
  // most of w; the primary screen where the desktop knows no better.
  virtual Rect WorkArea(WindowHandle w);
  // Bounding rectangle of all monitors, in screen coordinates.
  virtual Rect VirtualScreen() = 0;

  // --- time and messages ---
  // Milliseconds since start; wraps at 2^32.
  virtual std::uint32_t TickCount() = 0;
  virtual void Sleep(std::uint32_t ms) = 0;
  // A clock that moves only while the program waits (the simulated desktop):
  // work handed to another thread is waited for where its answer is taken,
  // so that a run goes the same way every time.
  virtual bool KeepsVirtualTime() { return false; }
  // Removes, translates and dispatches every message waiting in this thread's
  // queue, timers included.
  virtual void PumpMessages() = 0;
  // Window timers of the program's own main window. Re-arming an id replaces
  // it. Handlers run only from message dispatch (PumpMessages or the main
  // loop), never from another thread.
  virtual bool SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) = 0;
  virtual void KillTimer(unsigned id) = 0;
};

// The process-wide desktop. Installed once at start-up; tests install their
// own per test. Never null after installation.
Desktop& CurrentDesktop();
bool HasDesktop();
void InstallDesktop(Desktop* desktop);
