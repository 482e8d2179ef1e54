// What the Windows test programs share, under Wine as on Windows: the one
// Win32 desktop, waiting while this thread's messages are dispatched,
// starting and ending processes and finding their windows, real input,
// reading log files, and screen captures compared pixel by pixel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/analysis.h"
#include "imaging/cximage.h"
#include "platform/desktop.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_desktop.h"

namespace win32_test {

// One Windows desktop for the whole test program, installed on first use.
Desktop& TheDesktop();

// Dispatches this thread's messages for ms milliseconds.
void PumpFor(unsigned ms);
// Dispatches messages until done() holds, looking every pollMs; false when
// it did not hold within timeoutMs.
bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 3000, unsigned pollMs = 10);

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
  // Waits up to ms for it to end; its exit code, or STILL_ACTIVE.
  DWORD WaitForExit(unsigned ms) const;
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
// A child's rectangle in its parent's client coordinates.
RECT ClientRectOf(HWND parent, HWND child);
std::string WindowText(HWND hwnd);

constexpr const char* kMainCaption = "Quarro Mimbo 4.3 - Pogo version";
// The top-level window class of quarro-game.exe's --browser family
// (chrome, firefox or ie).
const char* GameWindowClass(const std::string& family);
constexpr const char* kGameCaption = "Quarro - Puzzle Portal";

// Whole lines of a text file (the writer may be in the middle of the last).
std::vector<std::string> ReadLines(const std::wstring& path);
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);
// Waits, dispatching messages, until a line of the file from line `first`
// on starts with `prefix`.
bool WaitForLine(const std::wstring& path, const std::string& prefix, std::size_t first = 0,
                 unsigned timeoutMs = 5000);

// A line of the assistant's log: "YYYY-MM-DD HH:MM:SS.mmm EVENT".
struct ActivityLine {
  std::int64_t ms = 0;  // milliseconds since midnight
  std::string event;
};
std::vector<ActivityLine> ReadActivityLog(const std::wstring& path);
std::vector<ActivityLine> EventsStartingWith(const std::vector<ActivityLine>& log,
                                             const std::string& prefix);

// The screen under a window's outer rectangle.
std::unique_ptr<CxImage> CaptureWindow(HWND window);
// The screen under a rectangle of hwnd's client area.
std::unique_ptr<CxImage> CaptureClient(HWND hwnd, int x, int y, int width, int height);
// y from the top.
Color PixelAt(const CxImage& image, int x, int y);
// Pixels of `image` within the inclusive box whose channels are all within
// 24 of `color`'s.
int CountNear(const CxImage& image, int left, int top, int right, int bottom, Color color);
// Pixels of `shown` at (x, y) onwards that differ from resource id's pixels
// at (srcX, srcY) onwards, over width x height; 0 when they all agree.
int CountDifferences(const CxImage& shown, int x, int y, int resourceId, int srcX, int srcY,
                     int width, int height);
// The whole screen as a 24-bit BMP.
bool SaveScreenshot(const std::wstring& path);

// Counts of a process's GDI objects and private bytes.
struct ProcessUsage {
  std::uint64_t privateBytes = 0;
  DWORD gdiObjects = 0;
  DWORD userObjects = 0;
};
bool QueryUsage(HANDLE process, ProcessUsage* usage);

}  // namespace win32_test
