// quarro-mimbo: the assistant on an X11 or a Wayland desktop (the wlroots
// protocols, or the desktop portal), with a terminal for a window. The same
// play cycle as the Windows program; the terminal shows its status line,
// Pause stops auto-play from any window (on X11: Wayland passes no key of
// another window on), Ctrl+C ends the program.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/linux/linux_options.h"
#include "app/linux/terminal_view.h"
#include "app/play_cycle.h"
#include "platform/wayland/portal_desktop.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "screen/activity_log.h"
#include "screen/page_area.h"
#include "settings/settings.h"

namespace {

constexpr int kPauseKey = 0x13;

volatile sig_atomic_t stopRequested = 0;
X11Desktop* wakeOnSignal = nullptr;
WaylandDesktop* wakeWaylandOnSignal = nullptr;

void OnStopSignal(int) {
  stopRequested = 1;
  if (wakeOnSignal != nullptr) wakeOnSignal->Wake();
  if (wakeWaylandOnSignal != nullptr) wakeWaylandOnSignal->Wake();
}

// Whether a browser shows a window on the X display: then it is played there
// even in a Wayland session.
bool ShowsX11Browser(X11Desktop& x11) {
  for (WindowHandle w : x11.TopLevelWindows()) {
    if (x11.IsVisible(w) && !x11.Title(w, 250).empty() &&
        IsWindowlessPageBrowser(x11.ClassName(w, 100))) {
      return true;
    }
  }
  return false;
}

// Wayland sizes no window for us: the user is told the change the page
// needs, once for each new one.
class ResizeNote {
 public:
  void Update(WaylandDesktop& desktop, TerminalView& view) {
    Size asked;
    const std::uint32_t times = desktop.RefusedResizes(&asked);
    if (times == seen_) return;
    seen_ = times;
    const Size screen = desktop.PrimaryScreenSize();
    // The window is said to be the whole output, so the size asked for is
    // the change the browser's own window needs.
    const int dw = asked.width - screen.width;
    const int dh = asked.height - screen.height;
    if (dw == lastDw_ && dh == lastDh_) return;
    lastDw_ = dw;
    lastDh_ = dh;
    const std::string line = WindowChangeAdvice(dw, dh);
    if (line.empty()) return;
    view.Say(line);
    Activity().Write("resize-needed " + std::to_string(dw) + " " + std::to_string(dh));
  }

 private:
  std::uint32_t seen_ = 0;
  int lastDw_ = 0, lastDh_ = 0;
};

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
  const std::string settingsPath =
      LinuxSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  std::unique_ptr<X11Desktop> x11;
  std::unique_ptr<WaylandDesktop> wayland;
  PortalFacts portalFacts;
  bool viaPortal = false;
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  if (options.desktop != "wayland") x11 = CreateX11Desktop();
  if (options.desktop == "wayland" ||
      (options.desktop.empty() &&
       ChooseDesktop(waylandDisplay, x11 != nullptr && ShowsX11Browser(*x11)) ==
           DesktopKind::Wayland)) {
    std::string why;
    wayland = CreateWaylandDesktop(nullptr, &why);
    if (wayland == nullptr) {
      // Not a wlroots compositor: GNOME's and KDE's offer the desktop portal.
      PortalOptions portal;
      portal.tokenPath = PortalTokenPath(settingsPath);
      portal.say = [](const std::string& line) {
        std::fprintf(stderr, "quarro-mimbo: %s\n", line.c_str());
      };
      std::string portalWhy;
      wayland = CreatePortalDesktop(portal, &portalFacts, &portalWhy);
      if (wayland == nullptr) {
        why += "; through the desktop portal: " + portalWhy;
      } else {
        viaPortal = true;
      }
    }
    if (wayland != nullptr) {
      x11.reset();
    } else if (options.desktop == "wayland" || x11 == nullptr) {
      std::fprintf(stderr, "quarro-mimbo: cannot play on the Wayland display \"%s\": %s\n",
                   waylandDisplay != nullptr ? waylandDisplay : "", why.c_str());
      if (options.desktop == "wayland") return 1;
    }
  }
  if (x11 == nullptr && wayland == nullptr) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "quarro-mimbo: cannot open the X display \"%s\" (with XTest)\n",
                 display != nullptr ? display : "");
    return 1;
  }
  Desktop* desktop = x11 != nullptr ? static_cast<Desktop*>(x11.get()) : wayland.get();
  InstallDesktop(desktop);
  if (!options.log.empty() && !Activity().Open(options.log)) {
    std::fprintf(stderr, "quarro-mimbo: cannot write the log \"%s\"\n", options.log.c_str());
    return 1;
  }
  Activity().Write(std::string("desktop ") + (viaPortal            ? "wayland-portal"
                                              : wayland != nullptr ? "wayland"
                                                                   : "x11"));
  // Said once: the window finder will not say why it finds nothing.
  const std::string notice =
      WaylandNotice(std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"));
  if (x11 != nullptr && !notice.empty()) {
    std::fprintf(stderr, "quarro-mimbo: %s\n", notice.c_str());
    Activity().Write("wayland " + notice);
  }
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
  if (viaPortal) {
    view.Say(PortalConsentNote(portalFacts.remoteDesktopVersion, portalFacts.tokenKept));
    view.Say(
        "On Wayland no key of another window reaches us: move the mouse to stop auto-play, "
        "Ctrl+C to end");
  } else if (x11 == nullptr) {
    view.Say("On Wayland no key of another window reaches us: stop auto-play with Ctrl+C");
  } else if (!x11->GrabHotKey(kPauseKey, [&cycle] {
               if (PlayActive == 1 && HintPlayActive == 0) cycle.ToggleAutoPlay();
             })) {
    view.Say("Pause is taken by another program: stop auto-play with Ctrl+C");
  }

  wakeOnSignal = x11.get();
  wakeWaylandOnSignal = wayland.get();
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
  ResizeNote resizeNote;
  // Timer handlers run only from here, between two waits; a click or a drag
  // runs from press to release inside one of them, so leaving the loop never
  // leaves a mouse button down.
  while (stopRequested == 0) {
    if (x11 != nullptr) {
      x11->WaitForMessages(250);
    } else {
      wayland->WaitForMessages(250);
    }
    if (stopRequested != 0) break;
    desktop->PumpMessages();
    if (wayland != nullptr) resizeNote.Update(*wayland, view);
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
  wakeWaylandOnSignal = nullptr;
  InstallDesktop(nullptr);
  return 0;
}
