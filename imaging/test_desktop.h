// A desktop for the imaging tests: a screen picture to capture from, windows
// with outer rectangles, and a record of the outlines drawn. Installed for
// the life of the object.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "imaging/analysis.h"
#include "platform/desktop.h"

struct OutlineCall {
  std::int32_t l, t, r, b;
  Color color;
  int capturesBefore;  // how many captures had been made when it was drawn
  friend bool operator==(const OutlineCall&, const OutlineCall&) = default;
};

class TestDesktop : public Desktop {
 public:
  static constexpr WindowHandle kDesktop = 1;

  TestDesktop() { InstallDesktop(this); }
  ~TestDesktop() override { InstallDesktop(nullptr); }

  CxImage screen;  // the pixels CaptureScreen copies from; outside is black
  std::map<WindowHandle, Rect> windows;
  std::vector<OutlineCall> outlines;
  struct Capture {
    std::int32_t left, top, width, height;
  };
  std::vector<Capture> captures;
  bool failCaptures = false;

  std::vector<WindowHandle> TopLevelWindows() override { return {}; }
  bool IsWindow(WindowHandle w) override { return windows.count(w) != 0; }
  std::string ClassName(WindowHandle, std::size_t) override { return {}; }
  std::string Title(WindowHandle, std::size_t) override { return {}; }
  bool IsVisible(WindowHandle) override { return true; }
  bool IsMinimized(WindowHandle) override { return false; }
  bool WindowRect(WindowHandle w, Rect* out) override {
    auto it = windows.find(w);
    if (it == windows.end()) return false;
    *out = it->second;
    return true;
  }
  WindowHandle Parent(WindowHandle) override { return 0; }
  std::vector<WindowHandle> Descendants(WindowHandle) override { return {}; }
  WindowHandle WindowFromPoint(Point) override { return 0; }
  WindowHandle DesktopWindow() override { return kDesktop; }
  WindowHandle ForegroundWindow() override { return 0; }
  bool SetForegroundWindow(WindowHandle) override { return false; }
  bool ResizeWindow(WindowHandle, std::int32_t, std::int32_t) override { return false; }

  bool CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                     CxImage* out) override {
    captures.push_back({left, top, width, height});
    if (failCaptures) {
      out->Clear();
      return false;
    }
    Bitmap copy = CopyRegion(screen, left, top, width, height);
    if (!copy) return false;
    *out = std::move(*copy);
    return true;
  }
  void DrawOutline(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                   Color color) override {
    outlines.push_back({l, t, r, b, color, static_cast<int>(captures.size())});
  }

  bool SendInput(const Input&) override { return false; }
  Point CursorPos() override { return {}; }
  bool IsKeyDown(int) override { return false; }
  bool MouseButtonsSwapped() override { return false; }
  Size PrimaryScreenSize() override { return {screen.Width(), screen.Height()}; }
  Rect VirtualScreen() override { return {0, 0, screen.Width(), screen.Height()}; }
  std::uint32_t TickCount() override { return 0; }
  void Sleep(std::uint32_t) override {}
  void PumpMessages() override {}
  bool SetTimer(unsigned, std::uint32_t, TimerHandler) override { return false; }
  void KillTimer(unsigned) override {}
};

// Restores the process-wide search state a test may change.
struct ImagingStateGuard {
  ImagingStateGuard() = default;
  ~ImagingStateGuard() {
    MatchTolerance = kDefaultMatchTolerance;
    GameSnapshot.reset();
  }
};
