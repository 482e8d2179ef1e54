// quarro-mimbo: the assistant on an X11 desktop, with a terminal for a window.
// The same play cycle as the Windows program; the terminal shows its status
// line, Pause stops auto-play from any window, Ctrl+C ends the program.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/linux/linux_options.h"
#include "app/linux/terminal_view.h"
#include "app/play_cycle.h"
#include "platform/x11/x11_desktop.h"
#include "screen/activity_log.h"
#include "settings/settings.h"

namespace {

constexpr int kPauseKey = 0x13;

volatile sig_atomic_t stopRequested = 0;
X11Desktop* wakeOnSignal = nullptr;

void OnStopSignal(int) {
  stopRequested = 1;
  if (wakeOnSignal != nullptr) wakeOnSignal->Wake();
}

// The terminal we run in, when it says which window it is, so that the
// locator never takes it for the browser.
WindowHandle OwnTerminalWindow() {
  const char* id = std::getenv("WINDOWID");
  if (id == nullptr) return 0;
  char* end = nullptr;
  const unsigned long long w = std::strtoull(id, &end, 0);
  return end != id && *end == '\0' ? static_cast<WindowHandle>(w) : 0;
}

// Whether the game's window has been ready, with its zoom reset and its size
// unchanged, for long enough that the locator has done its preparing.
class PageWatch {
 public:
  bool Prepared(const GameScreen& screen, std::uint32_t now) {
    Rect r;
    if (!screen.IsReady() || ZoomResetPending || screen.gameWindow != window_ ||
        !CurrentDesktop().WindowRect(window_, &r) || r.Width() != rect_.Width() ||
        r.Height() != rect_.Height()) {
      window_ = screen.gameWindow;
      if (window_ == 0 || !CurrentDesktop().WindowRect(window_, &rect_)) rect_ = {};
      since_ = now;
      return false;
    }
    const std::uint32_t steady = now - since_;
    return (SizedWindow == window_ && steady >= kSettledMs) || steady >= kUnpreparedMs;
  }

 private:
  static constexpr std::uint32_t kSettledMs = 2000;
  static constexpr std::uint32_t kUnpreparedMs = 15000;
  WindowHandle window_ = 0;
  Rect rect_;
  std::uint32_t since_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  LinuxOptions options;
  std::string error;
  if (!ParseLinuxArgs({argv + 1, argv + argc}, &options, &error)) {
    std::fprintf(stderr, "quarro-mimbo: %s\n%s", error.c_str(), kLinuxUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kLinuxUsage, stdout);
    return 0;
  }
  const std::unique_ptr<X11Desktop> desktop = CreateX11Desktop();
  if (desktop == nullptr) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "quarro-mimbo: cannot open the X display \"%s\" (with XTest)\n",
                 display != nullptr ? display : "");
    return 1;
  }
  InstallDesktop(desktop.get());
  if (!options.log.empty() && !Activity().Open(options.log)) {
    std::fprintf(stderr, "quarro-mimbo: cannot write the log \"%s\"\n", options.log.c_str());
    return 1;
  }
  // Said once: the window finder will not say why it finds nothing.
  const std::string wayland =
      WaylandNotice(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"));
  if (!wayland.empty()) {
    std::fprintf(stderr, "quarro-mimbo: %s\n", wayland.c_str());
    Activity().Write("wayland " + wayland);
  }
  const std::string settingsPath =
      LinuxSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!settingsPath.empty()) LoadLinuxSettings(settingsPath);
  if (options.hint) AlwaysHint = true;
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  GameScreen screen(OwnTerminalWindow());
  Engine engine;
  TerminalView view(stdout, isatty(STDOUT_FILENO) != 0, options.hint);
  PlayCycle cycle(screen, engine, view);
  cycle.onGameCounted = [&view](int score, int tokens) {
    view.Say("game " + std::to_string(GamesPlayed) + ": score " + std::to_string(score) +
             ", tokens " + std::to_string(tokens));
  };
  if (!desktop->GrabHotKey(kPauseKey, [&cycle] {
        if (PlayActive == 1 && HintPlayActive == 0) cycle.ToggleAutoPlay();
      })) {
    view.Say("Pause is taken by another program: stop auto-play with Ctrl+C");
  }

  wakeOnSignal = desktop.get();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  cycle.Start();
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::duration<double, std::ratio<60>>(options.minutes);
  bool autoPlayPending = options.autoplay;
  // --autoplay presses AutoPlay as a user would: once the game is ready and
  // the browser prepared (zoom reset, page sized; the locator does neither
  // while playing), or after a while for a window it cannot prepare.
  PageWatch page;
  // Timer handlers run only from here, between two waits; a click or a drag
  // runs from press to release inside one of them, so leaving the loop never
  // leaves a mouse button down.
  while (stopRequested == 0) {
    desktop->WaitForMessages(250);
    if (stopRequested != 0) break;
    desktop->PumpMessages();
    if (autoPlayPending && PlayActive == 0 && page.Prepared(screen, desktop->TickCount())) {
      cycle.ToggleAutoPlay();
      autoPlayPending = PlayActive == 0;
    }
    if (options.minutes > 0 && std::chrono::steady_clock::now() - start >= limit) break;
  }
  if (PlayActive == 1) cycle.ToggleAutoPlay();
  view.Finish();
  std::printf("games %d high score %d tokens %d\n", GamesPlayed, HighScore, TokensTotal);
  // A search still running is told to stop; it ends by itself soon after.
  SearchAbort.store(1);
  WaitForSearch(std::chrono::milliseconds(5000));
  wakeOnSignal = nullptr;
  InstallDesktop(nullptr);
  return 0;
}
