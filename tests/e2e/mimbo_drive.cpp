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
//
// Exit code 0 on success, 1 when the window is not there, 2 on bad arguments.
#include <cstdio>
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

int Usage() {
  std::fprintf(stderr,
               "usage: mimbo-drive wait | place X Y | click|hover autoplay|showhint|playhint |"
               " focus-game | disturb KIND [S] | usage\n");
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
