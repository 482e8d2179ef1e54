// The hands and eyes of scripts/demo and scripts/soak-wine, run under Wine
// beside QuarroMimbo.exe and quarro-game.exe:
//
//   mimbo-drive wait                  until the assistant's window shows (90 s)
//   mimbo-drive place X Y             moves the assistant's window to (X, Y)
//   mimbo-drive click autoplay|showhint|playhint   a real click on that button
//   mimbo-drive hover autoplay|showhint|playhint   rests the pointer on that button
//   mimbo-drive focus-game            a real click on the game's toolbar
//   mimbo-drive disturb KIND [SECONDS]   what a user does to the game window:
//       bigger | smaller (than the page) | maximize | minimize | restore |
//       move X Y | zoom-in | zoom-out (Ctrl+plus/minus with the game in front) |
//       cover S (a large window of another program over the game for S s) |
//       front S (a small window of another program in front for S s) |
//       hold (the left button held still 4 s on the empty desktop) |
//       hold-drag (the left button pressed where the pointer is in the middle
//         of the assistant's next drag, and held still 6 s)
//     cover and front print "clicks N": button presses that reached them,
//     then "pressed N ms after it showed" for each.
//     disturb and double print "at HH:MM:SS.mmm" (local time, as the
//     activity log) at each instant their input or window change reaches
//     the desktop, so a drag that was under way just then can be told apart.
//   mimbo-drive double                AutoPlay pressed twice quickly
//   mimbo-drive usage                 "private-bytes N gdi-objects N user-objects N cpu-ms N"
//                                     of the assistant's process
//   mimbo-drive answers S             for S seconds asks the assistant's window a message
//                                     every 100 ms (what the game shows, as it is)
//   mimbo-drive answers-beside-editor S   the same with Wine's notepad maximized in front
//                                     and typed into, a letter every 100 ms; both print
//     "messages N median M ms worst W ms cpu-ms C" (C: the assistant's CPU meanwhile)
//
// Exit code 0 on success, 1 when the window is not there, 2 on bad arguments.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <string>

#include "res/resource_ids.h"
#include "tests/win32_support/win32_support.h"

namespace {

HWND MainWindow(unsigned waitMs) {
  const DWORD start = GetTickCount();
  do {
    const HWND w = FindWindowA(nullptr, win32_test::kMainCaption);
    if (w != nullptr && IsWindowVisible(w)) return w;
    Sleep(100);
  } while (GetTickCount() - start < waitMs);
  return nullptr;
}

HWND GameWindow() { return FindWindowA(nullptr, win32_test::kGameCaption); }

int clicks = 0;
DWORD shownTick = 0;
std::string pressedAfter;  // "pressed N ms after it showed" lines

void Stamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::printf("at %02u:%02u:%02u.%03u\n", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  std::fflush(stdout);
}

LRESULT CALLBACK OtherProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCLBUTTONDOWN) {
    ++clicks;
    // When the press was made, not when this loop got to it.
    const long after = static_cast<long>(static_cast<DWORD>(GetMessageTime()) - shownTick);
    pressedAfter += "pressed " + std::to_string(after) + " ms after it showed\n";
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    const HBRUSH brush = CreateSolidBrush(RGB(70, 110, 150));
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// A window of another program in front for `seconds`, its messages pumped.
void OtherWindow(RECT box, unsigned seconds) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = OtherProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.lpszClassName = L"MimboDriveOtherProgram";
  RegisterClassW(&wc);
  shownTick = GetTickCount();
  const HWND w = CreateWindowExW(
      0, wc.lpszClassName, L"Notes - another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, box.left,
      box.top, box.right - box.left, box.bottom - box.top, nullptr, nullptr, wc.hInstance, nullptr);
  SetForegroundWindow(w);
  Stamp();
  win32_test::PumpFor(seconds * 1000);
  DestroyWindow(w);
  Stamp();
  std::printf("clicks %d\n%s", clicks, pressedAfter.c_str());
}

int Disturb(int argc, char** argv) {
  const std::string kind = argv[2];
  const unsigned seconds = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 8;
  if (kind == "hold") {
    win32_test::RealMouseMove(POINT{1150, 950});
    Stamp();
    Sleep(50);
    win32_test::RealButton(true);
    Sleep(4000);
    win32_test::RealButton(false);
    Stamp();
    return 0;
  }
  if (kind == "hold-drag") {
    // The assistant's press shows in the key state; the hand comes down a
    // moment later. Its input is not the assistant's, so it is the user's.
    const DWORD start = GetTickCount();
    while ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0) {
      if (GetTickCount() - start > 30000) return 1;
      Sleep(1);
    }
    Sleep(30);
    win32_test::RealButton(true);
    Stamp();
    Sleep(6000);
    win32_test::RealButton(false);
    Stamp();
    return 0;
  }
  if (kind == "cover") {
    OtherWindow(RECT{0, 0, 1000, 800}, seconds);
    return 0;
  }
  if (kind == "front") {
    OtherWindow(RECT{500, 500, 1000, 900}, seconds);
    return 0;
  }
  const HWND game = GameWindow();
  if (game == nullptr) return 1;
  RECT r{};
  GetWindowRect(game, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (kind == "bigger") {
    SetWindowPos(game, nullptr, 0, 0, width + 300, height + 200, SWP_NOMOVE | SWP_NOZORDER);
  } else if (kind == "smaller") {
    SetWindowPos(game, nullptr, 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER);
  } else if (kind == "maximize" || kind == "minimize" || kind == "restore") {
    ShowWindow(game, kind == "maximize"   ? SW_MAXIMIZE
                     : kind == "minimize" ? SW_MINIMIZE
                                          : SW_RESTORE);
  } else if (kind == "move" && argc == 5) {
    SetWindowPos(game, nullptr, std::atoi(argv[3]), std::atoi(argv[4]), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  } else if (kind == "zoom-in" || kind == "zoom-out") {
    SetForegroundWindow(game);
    Stamp();
    Sleep(300);
    win32_test::RealChord(VK_CONTROL, kind == "zoom-in" ? VK_OEM_PLUS : VK_OEM_MINUS);
  } else {
    return 2;
  }
  Stamp();
  return 0;
}

unsigned long long ProcessCpuMs(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  const auto ms = [](const FILETIME& t) {
    return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
  };
  return ms(kernel) + ms(user);
}

// How long the assistant's window takes to answer, and the CPU it takes,
// while the user works in another window (or while it watches the game).
int Answers(HWND mimbo, int seconds, bool besideEditor) {
  DWORD pid = 0;
  GetWindowThreadProcessId(mimbo, &pid);
  const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (process == nullptr) return 1;
  PROCESS_INFORMATION editor{};
  HWND editorWindow = nullptr;
  if (besideEditor) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    char command[] = "notepad.exe";
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &editor)) {
      CloseHandle(process);
      return 1;
    }
    for (int i = 0; i < 100 && editorWindow == nullptr; ++i) {
      Sleep(100);
      editorWindow = FindWindowA("Notepad", nullptr);
    }
    if (editorWindow == nullptr) return 1;
    ShowWindow(editorWindow, SW_MAXIMIZE);
    SetForegroundWindow(editorWindow);
    Sleep(2000);
  }
  std::vector<double> waits;
  const unsigned long long cpuBefore = ProcessCpuMs(process);
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0;; ++i) {
    QueryPerformanceCounter(&now);
    if (now.QuadPart - start.QuadPart >= seconds * frequency.QuadPart) break;
    if (besideEditor) {
      if (GetForegroundWindow() != editorWindow) SetForegroundWindow(editorWindow);
      win32_test::RealKey(static_cast<WORD>(i % 40 == 39 ? VK_RETURN : 'A' + i % 26));
    }
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(mimbo, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
    QueryPerformanceCounter(&after);
    waits.push_back(1000.0 * double(after.QuadPart - before.QuadPart) / double(frequency.QuadPart));
    Sleep(besideEditor ? 70 : 100);
  }
  const unsigned long long cpu = ProcessCpuMs(process) - cpuBefore;
  CloseHandle(process);
  if (besideEditor) {
    TerminateProcess(editor.hProcess, 0);
    CloseHandle(editor.hProcess);
    CloseHandle(editor.hThread);
  }
  if (waits.empty()) return 1;
  std::sort(waits.begin(), waits.end());
  std::printf("messages %zu median %.1f ms worst %.1f ms cpu-ms %llu\n", waits.size(),
              waits[waits.size() / 2], waits.back(), cpu);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: mimbo-drive wait | place X Y | click|hover autoplay|showhint|playhint |"
               " focus-game | disturb KIND [S] | usage | answers S | answers-beside-editor S\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "disturb" && argc >= 3) {
    const int code = Disturb(argc, argv);
    return code == 2 ? Usage() : code;
  }
  if (command == "focus-game") {
    const HWND game = GameWindow();
    if (game == nullptr) return 1;
    RECT r{};
    GetWindowRect(game, &r);
    win32_test::RealClick(POINT{r.left + 300, r.top + 62});
    return 0;
  }
  const HWND mimbo = MainWindow(command == "wait" ? 90000 : 3000);
  if (mimbo == nullptr) {
    std::fprintf(stderr, "mimbo-drive: the Quarro Mimbo window is not there\n");
    return 1;
  }
  if (command == "wait") return 0;
  if (command == "place" && argc == 4) {
    SetWindowPos(mimbo, nullptr, std::atoi(argv[2]), std::atoi(argv[3]), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    return 0;
  }
  if ((command == "click" || command == "hover") && argc == 3) {
    const std::string button = argv[2];
    const int id = button == "autoplay"   ? IDC_AUTOPLAY
                   : button == "showhint" ? IDC_SHOWHINT
                   : button == "playhint" ? IDC_PLAYHINT
                                          : 0;
    if (id == 0) return Usage();
    if (command == "hover") {
      win32_test::RealMouseMove(win32_test::ControlCentre(mimbo, id));
    } else {
      win32_test::RealClick(win32_test::ControlCentre(mimbo, id));
    }
    return 0;
  }
  if (command == "double") {
    const POINT at = win32_test::ControlCentre(mimbo, IDC_AUTOPLAY);
    win32_test::RealClick(at);
    Stamp();
    win32_test::RealButton(true);
    Sleep(20);
    win32_test::RealButton(false);
    Stamp();
    return 0;
  }
  if ((command == "answers" || command == "answers-beside-editor") && argc == 3) {
    return Answers(mimbo, std::atoi(argv[2]), command == "answers-beside-editor");
  }
  if (command == "usage") {
    DWORD pid = 0;
    GetWindowThreadProcessId(mimbo, &pid);
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr) return 1;
    win32_test::ProcessUsage usage;
    FILETIME created, exited, kernel, user;
    const bool ok = win32_test::QueryUsage(process, &usage) &&
                    GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!ok) return 1;
    const auto ms = [](const FILETIME& t) {
      return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    std::printf("private-bytes %llu gdi-objects %lu user-objects %lu cpu-ms %llu\n",
                static_cast<unsigned long long>(usage.privateBytes),
                static_cast<unsigned long>(usage.gdiObjects),
                static_cast<unsigned long>(usage.userObjects), ms(kernel) + ms(user));
    return 0;
  }
  return Usage();
}
