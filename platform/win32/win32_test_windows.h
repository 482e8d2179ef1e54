// Windows that the win32 tests create and look at through the Desktop: chosen
// class, title, style and place, an optional painted pattern, and a log of
// the input messages they receive.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/win32/win32_api.h"

namespace win32_test {

struct Event {
  UINT message = 0;
  WPARAM wParam = 0;
  POINT client{};  // for mouse messages
};

class TestWindow {
 public:
  struct Options {
    std::wstring className = L"MimboTestFrame";
    std::wstring title = L"Mimbo test";
    DWORD style = WS_POPUP | WS_VISIBLE;
    DWORD exStyle = 0;
    RECT rect{100, 100, 300, 250};  // outer, in screen (or parent client) coordinates
    HWND parent = nullptr;          // parent for WS_CHILD, owner otherwise
    // Colour of each client pixel; none leaves the class background.
    std::function<Color(int x, int y)> pattern;
  };

  explicit TestWindow(Options options);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  WindowHandle handle() const { return reinterpret_cast<WindowHandle>(hwnd_); }
  const std::vector<Event>& events() const { return events_; }
  int paints() const { return paints_; }
  void ClearEvents() { events_.clear(); }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void Paint();

  Options options_;
  HWND hwnd_ = nullptr;
  std::vector<Event> events_;
  int paints_ = 0;
};

// Pumps messages through the desktop until done() holds or the time is up;
// returns done(). Wine delivers window changes and input asynchronously, so
// tests wait for the effect rather than sleep a fixed time.
bool PumpUntil(Desktop& desktop, const std::function<bool()>& done, unsigned timeoutMs = 2000);
// Pumps for a fixed time, for checks that something does not happen.
void PumpFor(Desktop& desktop, unsigned ms);

// The pattern the capture tests paint: every pixel differs from its
// neighbours in every channel, so an offset by one is seen.
Color TestPattern(int x, int y);

}  // namespace win32_test
