// One reading cycle of the game screen on the real Win32 desktop: the same
// figures as screen_bench, but with quarro-game.exe as the browser and the
// screen capture Windows (or Wine) really does. Google Benchmark is not built
// for mingw-w64, so this is a plain timing loop: each case runs N times and
// prints the mean and the fastest run in microseconds.
//
//   read_cycle_bench.exe [N]      (N = 200 by default)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "game/render.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_desktop.h"
#include "screen/game_screen.h"
#include "settings/settings.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

void Run(const char* name, int n, const std::function<void()>& body) {
  double total = 0, fastest = 1e18;
  for (int i = 0; i < n; ++i) {
    const double start = Now();
    body();
    const double took = Now() - start;
    total += took;
    fastest = std::min(fastest, took);
  }
  std::printf("%-28s mean %8.0f us   fastest %8.0f us   (%d runs)\n", name, total / n, fastest, n);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  wchar_t path[MAX_PATH];
  const DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, len);
  folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
  std::wstring command =
      L"\"" + folder + L"..\\..\\game\\win32\\quarro-game.exe\" --seed 42 --pos 30,20";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION game{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &game)) {
    std::fprintf(stderr, "read_cycle_bench: cannot start quarro-game.exe\n");
    return 1;
  }
  const auto desktop = CreateWin32Desktop();
  InstallDesktop(desktop.get());
  ResetSettingsToDefaults();
  ResetGameScreenState();
  HWND window = nullptr;
  for (int i = 0; i < 300 && window == nullptr; ++i) {
    window = FindWindowW(L"Chrome_WidgetWin_1", nullptr);
    Sleep(50);
  }
  int code = 1;
  if (window != nullptr) {
    Sleep(1500);
    SetForegroundWindow(window);
    GameScreen screen;
    // A busy machine may take a while to show the window.
    for (int i = 0; i < 60 && !(AnchorLocked && ScreenState == 3); ++i) {
      screen.LocateGame();
      Sleep(100);
    }
    if (AnchorLocked && ScreenState == 3) {
      const WindowHandle w = reinterpret_cast<WindowHandle>(window);
      Run("capture only", n, [&] { screen.CaptureGameWindow(w); });
      Run("read cycle, anchor locked", n, [&] { (void)screen.ReadScreen(); });
      Run("read, capture excluded", n, [&] { (void)screen.ReadCapture(); });
      Run("locate, anchor locked", n, [&] { (void)screen.LocateGame(); });
      Run("read cycle, anchor lost", n, [&] {
        AnchorLocked = false;
        (void)screen.ReadScreen();
      });
      code = 0;
    } else {
      std::fprintf(stderr, "read_cycle_bench: the board was not found (screen state %d)\n",
                   static_cast<int>(ScreenState));
    }
  }
  InstallDesktop(nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(game.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(game.hProcess, 1);
  CloseHandle(game.hThread);
  CloseHandle(game.hProcess);
  return code;
}
