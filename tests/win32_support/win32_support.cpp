/*
 * Drives a program from outside: starts it, finds its windows, feeds it input, then reads its log
 * files and screen pixels. Captures, button events and single keys go through the one desktop made
 * by TheDesktop, while RealChord calls SendInput itself and the Hand functions run xdotool.
 * PumpFor, PumpUntil and WaitForLine keep dispatching this thread's messages; FindProcessWindow,
 * RealClick and RealKey merely sleep between steps. Process::Start supplies the id that
 * FindProcessWindow searches by, and Process::Stop clears it again.
 */
#include "tests/win32_support/win32_support.h"

#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "imaging/analysis.h"
#include "screen/game_screen.h"

namespace win32_test {

namespace {

// Reaches MatchWindow by address through the LPARAM of EnumWindows; found stays null when no
// window passes the tests.
struct WindowSearch {
  DWORD pid;
  const char* className;
  const char* caption;
  HWND found;
};

// TRUE continues the enumeration and FALSE ends it, so the first match wins. When both class and
// caption are given, both must match exactly. The buffer holds 255 characters and a terminator, so
// longer expected text cannot match.
BOOL CALLBACK MatchWindow(HWND w, LPARAM data) {
  auto* s = reinterpret_cast<WindowSearch*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != s->pid || !IsWindowVisible(w)) return TRUE;
  char text[256];
  if (s->className != nullptr) {
    GetClassNameA(w, text, sizeof text);
    if (std::string(text) != s->className) return TRUE;
  }
  if (s->caption != nullptr) {
    GetWindowTextA(w, text, sizeof text);
    if (std::string(text) != s->caption) return TRUE;
  }
  s->found = w;
  return FALSE;
}

// Posts instead of sending, so a program that no longer handles messages cannot block the caller.
// It returns TRUE even after a match, because one process may own several top-level windows.
BOOL CALLBACK CloseWindowOf(HWND w, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == static_cast<DWORD>(pid)) PostMessageW(w, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

Desktop& TheDesktop() {
  // The lambda runs once, at the first call. InstallDesktop gets a bare pointer while this static
  // keeps ownership, so the desktop lives until the program exits.
  static std::unique_ptr<Desktop> desktop = [] {
    auto d = CreateWin32Desktop();
    InstallDesktop(d.get());
    return d;
  }();
  return *desktop;
}

// Makes one pass even when ms is 0. The unsigned subtraction survives the wrap of the tick count:
// from 0xFFFFFFF0 to 0x10 it gives 32 ms.
void PumpFor(unsigned ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

// Tests done() before the clock, so a condition that already holds returns without dispatching,
// and one that comes true during the last pump still counts.
bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs, unsigned pollMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    PumpFor(pollMs);
  }
  return true;
}

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path, n);
  // Adding 1 keeps the separator; if there were none, npos + 1 wraps to 0 and the folder is empty.
  return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

// Lossy: each unit outside ASCII becomes '?', so the original text cannot be recovered with Widen.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// Converts char by char without decoding, so it suits ASCII text only.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool Process::Start(const std::wstring& commandLine, const std::wstring& folder) {
  // Ends an earlier child first, since its handles in info_ are about to be overwritten.
  Stop();
  // CreateProcessW may write into the command line it is given, hence the copy. An empty folder
  // becomes null below, which makes the child inherit this program's current directory.
  std::wstring command = commandLine;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), &si, &info_) != 0;
  return started_;
}

// Escalates: a child that has already ended only has its handles closed, otherwise it gets
// WM_CLOSE, then waitMs to finish, then termination with exit code 1. Read the exit code before
// calling this, as ExitCode gives STILL_ACTIVE afterwards.
void Process::Stop(unsigned waitMs) {
  if (!started_) return;
  // Cleared first, so a second call, such as the destructor's after an explicit Stop, does
  // nothing.
  started_ = false;
  if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) {
    EnumWindows(CloseWindowOf, static_cast<LPARAM>(info_.dwProcessId));
    if (WaitForSingleObject(info_.hProcess, waitMs) != WAIT_OBJECT_0) {
      TerminateProcess(info_.hProcess, 1);
      // TerminateProcess only starts the ending, so wait for the process to be gone.
      WaitForSingleObject(info_.hProcess, 5000);
    }
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
  info_ = {};
}

// Asks the handle, not the exit code, so a program that exits with 259, the value of STILL_ACTIVE,
// still counts as ended.
bool Process::Running() const {
  return started_ && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD Process::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (started_) GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

DWORD Process::WaitForExit(unsigned ms) const {
  if (!started_) return STILL_ACTIVE;
  WaitForSingleObject(info_.hProcess, ms);
  return ExitCode();
}

// Looks at least once, even with a timeout of 0, then again about every 50 ms.
HWND FindProcessWindow(DWORD pid, const char* className, const char* caption, unsigned timeoutMs) {
  const DWORD start = GetTickCount();
  do {
    WindowSearch s{pid, className, caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&s));
    if (s.found != nullptr) return s.found;
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

void RealMouseMove(POINT screen) {
  // Called only so that the desktop is installed before MoveCursorTo, which is not handed one.
  TheDesktop();
  MoveCursorTo(screen.x, screen.y);
}

void RealButton(bool down) {
  MouseInput m;
  m.flags = down ? mouse_flags::LeftDown : mouse_flags::LeftUp;
  TheDesktop().SendInput(Input::Mouse(m));
}

// As a hand does it: the pointer rests on the target before the press. Under
// load Wine can apply a late pointer warp of an earlier move after a newer
// one, so the pointer is checked and put back before each button event.
namespace {

// True means that xdotool was started; its exit code and a wait that runs out after 5 seconds are
// not reported.
bool Xdotool(const std::string& arguments) {
  // Wine starts a Unix program given by its Unix path, with the session's
  // display.
  std::wstring command = Widen("/usr/bin/xdotool " + arguments);
  STARTUPINFOW start{};
  start.cb = sizeof(start);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                      &info)) {
    return false;
  }
  WaitForSingleObject(info.hProcess, 5000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

}  // namespace

bool HandMove(POINT screen) {
  return Xdotool("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
}

bool HandButton(bool down) { return Xdotool(down ? "mousedown 1" : "mouseup 1"); }

void RealClick(POINT screen) {
  const auto settle = [&] {
    // Up to 20 tries of 50 ms, about a second; after that the click goes ahead wherever the
    // pointer is.
    for (int i = 0; i < 20; ++i) {
      POINT now{};
      GetCursorPos(&now);
      if (std::abs(now.x - screen.x) <= 1 && std::abs(now.y - screen.y) <= 1) return;
      RealMouseMove(screen);
      Sleep(50);
    }
  };
  RealMouseMove(screen);
  Sleep(300);
  settle();
  RealButton(true);
  Sleep(20);
  RealButton(false);
  Sleep(100);
}

void RealKey(WORD virtualKey) {
  KeyInput k;
  k.virtualKey = virtualKey;
  TheDesktop().SendInput(Input::Key(k));
  Sleep(30);
  k.flags = key_flags::KeyUp;
  TheDesktop().SendInput(Input::Key(k));
}

// The modifier goes down first and up last. Passing all four events in one call keeps other input
// from falling between them.
void RealChord(WORD modifier, WORD virtualKey) {
  INPUT in[4]{};
  for (INPUT& i : in) i.type = INPUT_KEYBOARD;
  in[0].ki.wVk = modifier;
  in[1].ki.wVk = virtualKey;
  in[2].ki.wVk = virtualKey;
  in[2].ki.dwFlags = KEYEVENTF_KEYUP;
  in[3].ki.wVk = modifier;
  in[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, in, sizeof(INPUT));
}

const char* GameWindowClass(const std::string& family) {
  if (family == "firefox") return "MozillaWindowClass";
  if (family == "ie") return "IEFrame";
  return "Chrome_WidgetWin_1";
}

// A missing control leaves the rectangle at zero, so the result is then (0, 0), the corner of the
// screen.
POINT ControlCentre(HWND parent, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(parent, id), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

RECT ClientRectOf(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // The RECT is treated as two points, its corners; the null source window means they start as
  // screen coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string WindowText(HWND hwnd) {
  char text[256] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  std::FILE* in = _wfopen(path.c_str(), L"rb");
  if (in == nullptr) return lines;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  std::fclose(in);
  // Only text closed by a newline becomes a line: "a\nb" yields just "a". The file is read in
  // binary, so a carriage return stays at the end of its line.
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

// Rereads the whole file at each look. Passing the line count from before an action as first keeps
// older lines from matching.
bool WaitForLine(const std::wstring& path, const std::string& prefix, std::size_t first,
                 unsigned timeoutMs) {
  return PumpUntil(
      [&] {
        const std::vector<std::string> lines = ReadLines(path);
        for (std::size_t i = first; i < lines.size(); ++i) {
          if (lines[i].rfind(prefix, 0) == 0) return true;
        }
        return false;
      },
      timeoutMs, 20);
}

std::vector<ActivityLine> ReadActivityLog(const std::wstring& path) {
  std::vector<ActivityLine> out;
  for (const std::string& line : ReadLines(path)) {
    // Spaces at columns 10 and 23 frame the time, and a length of 25 leaves at least one character
    // of event; other lines are skipped.
    if (line.size() < 25 || line[10] != ' ' || line[23] != ' ') continue;
    const auto num = [&](std::size_t at, std::size_t n) { return std::stoll(line.substr(at, n)); };
    ActivityLine a;
    // 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004. The date is ignored, so
    // values drop back after midnight.
    a.ms = ((num(11, 2) * 60 + num(14, 2)) * 60 + num(17, 2)) * 1000 + num(20, 3);
    a.event = line.substr(24);
    out.push_back(a);
  }
  return out;
}

std::vector<ActivityLine> EventsStartingWith(const std::vector<ActivityLine>& log,
                                             const std::string& prefix) {
  std::vector<ActivityLine> out;
  for (const ActivityLine& a : log) {
    if (a.event.rfind(prefix, 0) == 0) out.push_back(a);
  }
  return out;
}

// Copies from the screen, so whatever covers the window is in the picture too.
std::unique_ptr<CxImage> CaptureWindow(HWND window) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return nullptr;
  auto image = std::make_unique<CxImage>();
  if (!TheDesktop().CaptureScreen(r.left, r.top, r.right - r.left, r.bottom - r.top, image.get())) {
    return nullptr;
  }
  return image;
}

std::unique_ptr<CxImage> CaptureClient(HWND hwnd, int x, int y, int width, int height) {
  POINT origin{x, y};
  ClientToScreen(hwnd, &origin);
  auto image = std::make_unique<CxImage>();
  if (!TheDesktop().CaptureScreen(origin.x, origin.y, width, height, image.get())) return nullptr;
  return image;
}

Color PixelAt(const CxImage& image, int x, int y) {
  // ReadPixel counts rows from the bottom: in an image 100 high, y 0 reads row 99.
  const RgbQuad q = image.ReadPixel(x, image.Height() - 1 - y);
  return MakeColor(q.red, q.green, q.blue);
}

int CountNear(const CxImage& image, int left, int top, int right, int bottom, Color color) {
  const int width = static_cast<int>(image.Width()), height = static_cast<int>(image.Height());
  // With red 200 wanted, 224 matches and 225 does not.
  const auto within = [](int a, int b) { return a - b <= 24 && b - a <= 24; };
  int count = 0;
  // The box is clipped to the image, so its edges may lie outside.
  for (int y = std::max(top, 0); y <= bottom && y < height; ++y) {
    for (int x = std::max(left, 0); x <= right && x < width; ++x) {
      const RgbQuad q = image.ReadPixel(x, height - 1 - y);
      if (within(q.red, RedOf(color)) && within(q.green, GreenOf(color)) &&
          within(q.blue, BlueOf(color))) {
        ++count;
      }
    }
  }
  return count;
}

int CountDifferences(const CxImage& shown, int x, int y, int resourceId, int srcX, int srcY,
                     int width, int height) {
  const Bitmap picture = LoadBitmapResource(resourceId);
  // A picture that cannot be loaded counts as wrong everywhere, 50 for 10 x 5, so it cannot pass
  // for agreement.
  if (!picture) return width * height;
  int wrong = 0;
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      if (PixelAt(shown, x + dx, y + dy) != PixelAt(*picture, srcX + dx, srcY + dy)) ++wrong;
    }
  }
  return wrong;
}

bool SaveScreenshot(const std::wstring& path) {
  Desktop& desktop = TheDesktop();
  const Size screen = desktop.PrimaryScreenSize();
  CxImage image;
  if (!desktop.CaptureScreen(0, 0, screen.width, screen.height, &image)) return false;
  return image.WriteBmp(Narrow(path));
}

bool QueryUsage(HANDLE process, ProcessUsage* usage) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  // The size tells the call that the larger structure, the one with PrivateUsage, is behind the
  // cast pointer. On failure *usage is left untouched.
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof counters)) {
    return false;
  }
  usage->privateBytes = counters.PrivateUsage;
  usage->gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
  usage->userObjects = GetGuiResources(process, GR_USEROBJECTS);
  return true;
}

}  // namespace win32_test
