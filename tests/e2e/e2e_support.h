// What the end-to-end tests and the demo's driver share: starting the two
// programs as processes, finding their windows, real input through the Win32
// desktop, and reading the two logs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "imaging/cximage.h"
#include "platform/desktop.h"
#include "platform/win32/win32_api.h"

namespace e2e {

constexpr const char* kMainCaption = "Quarro Mimbo 4.3 - Pogo version";

// This executable's folder, with a trailing backslash.
std::wstring ExeFolder();
std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);

// A child process, ended when this goes (closed politely first).
class Process {
 public:
  Process() = default;
  ~Process() { Stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Start(const std::wstring& commandLine, const std::wstring& folder = L"");
  // WM_CLOSE to its windows, then waits; terminates it when it does not end.
  void Stop(unsigned waitMs = 5000);
  bool Running() const;
  // The exit code once it has ended; STILL_ACTIVE while it runs.
  DWORD ExitCode() const;
  DWORD Id() const { return info_.dwProcessId; }
  HANDLE Handle() const { return info_.hProcess; }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

// A visible top-level window of the process whose class or caption is the
// text given (null to skip that test); waits up to timeoutMs.
HWND FindProcessWindow(DWORD pid, const char* className, const char* caption, unsigned timeoutMs);

// Real input, one event per call, through the project's Win32 desktop.
void RealMouseMove(POINT screen);
void RealButton(bool down);
void RealClick(POINT screen);
void RealKey(WORD virtualKey);
// Input at the X server (xdotool, XTest): what Wine takes for a hand on the
// mouse. Wine does not move the X pointer for a program's input, so the X
// pointer stays where the hand last put it. False when xdotool could not be
// run (outside Wine, or not installed).
bool HandMove(POINT screen);
bool HandButton(bool down);
// A key pressed while `modifier` is held (Ctrl+plus, say), all in one SendInput.
void RealChord(WORD modifier, WORD virtualKey);
// The centre of a control of a window, in screen coordinates.
POINT ControlCentre(HWND parent, int id);

// The top-level window class of quarro-game.exe's --browser family
// (chrome, firefox or ie).
const char* GameWindowClass(const std::string& family);
constexpr const char* kGameCaption = "Quarro - Puzzle Portal";

// Whole lines of a text file (the writer may be in the middle of the last).
std::vector<std::string> ReadLines(const std::wstring& path);

// A line of the assistant's log: "YYYY-MM-DD HH:MM:SS.mmm EVENT".
struct ActivityLine {
  std::int64_t ms = 0;  // milliseconds since midnight
  std::string event;
};
std::vector<ActivityLine> ReadActivityLog(const std::wstring& path);
std::vector<ActivityLine> EventsStartingWith(const std::vector<ActivityLine>& log,
                                             const std::string& prefix);
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);

// The screen under a window's outer rectangle.
std::unique_ptr<CxImage> CaptureWindow(HWND window);
// Pixels of `image` within the inclusive box whose channels are all within
// 24 of `color`'s.
int CountNear(const CxImage& image, int left, int top, int right, int bottom, Color color);

// The whole screen as a 24-bit BMP.
bool SaveScreenshot(const std::wstring& path);

// Counts of a process's GDI objects and private bytes.
struct ProcessUsage {
  std::uint64_t privateBytes = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
};
bool QueryUsage(HANDLE process, ProcessUsage* usage);

}  // namespace e2e
