// One reading cycle of the game screen on the X11 desktop, with a real
// browser showing the board on $DISPLAY: the figures of screen_bench with the
// capture X really does, through shared memory and through a plain
// XGetImage. A plain timing loop: each case runs N times and prints the mean
// and the fastest run in microseconds.
//
//   quarro-mimbo-read-bench [N]      (N = 200 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/x11/x11_desktop.h"
#include "screen/game_screen.h"
#include "settings/settings.h"

namespace {

void Run(const char* name, int n, const std::function<void()>& body) {
  double total = 0, fastest = 1e18;
  for (int i = 0; i < n; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const double took =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    total += took;
    fastest = std::min(fastest, took);
  }
  std::printf("%-34s mean %8.0f us   fastest %8.0f us   (%d runs)\n", name, total / n, fastest, n);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  int code = 1;
  for (const bool shared : {true, false}) {
    X11DesktopOptions options;
    options.sharedMemory = shared;
    const auto desktop = CreateX11Desktop(options);
    if (desktop == nullptr) {
      std::fprintf(stderr, "read bench: no X display\n");
      return 1;
    }
    InstallDesktop(desktop.get());
    ResetSettingsToDefaults();
    ResetGameScreenState();
    GameScreen screen;
    for (int i = 0; i < 60 && !(AnchorLocked && ScreenState == 3); ++i) {
      screen.LocateGame();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!(AnchorLocked && ScreenState == 3)) {
      std::fprintf(stderr, "read bench: no board on the screen (screen state %d)\n",
                   static_cast<int>(ScreenState));
      InstallDesktop(nullptr);
      return 1;
    }
    Rect r;
    desktop->WindowRect(screen.gameWindow, &r);
    std::printf("== %s, window %dx%d\n",
                desktop->UsesSharedMemory() ? "shared memory" : "plain XGetImage", r.Width(),
                r.Height());
    const WindowHandle w = screen.gameWindow;
    Run("capture only", n, [&] { screen.CaptureGameWindow(w); });
    Run("read cycle, anchor locked", n, [&] { (void)screen.ReadScreen(); });
    Run("read, capture excluded", n, [&] { (void)screen.ReadCapture(); });
    Run("locate, anchor locked", n, [&] { (void)screen.LocateGame(); });
    Run("read cycle, anchor lost", n, [&] {
      AnchorLocked = false;
      (void)screen.ReadScreen();
    });
    InstallDesktop(nullptr);
    code = 0;
  }
  return code;
}
