// The assistant on a fake desktop, as a user has it: our main window beside
// the game with its AutoPlay button, the game screen, the engine and the play
// cycle, all in virtual time. The reference game's browser is added by whoever
// uses the scene.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "app/play_cycle.h"
#include "platform/fake/fake_desktop.h"
#include "settings/settings.h"
#include "sim/recording_play_view.h"

// The search ends by itself; an abort is the way out that still leaves a
// consistent state if it ever does not.
inline void SettleSearch() {
  while (!WaitForSearch(std::chrono::seconds(60))) SearchAbort.store(1);
}

// Everything process-wide back to program start.
inline void ResetAssistant() {
  SettleSearch();
  ResetSearchState();
  ResetGameScreenState();
  ResetSettingsToDefaults();
  ResetPlayCycleState();
}

class AssistantScene {
 public:
  // seed makes the executor's random click points repeatable. Our window
  // sits near the monitor's right edge, where the game's window is not.
  // mainLeft: where our window's left edge is, when not the usual place.
  explicit AssistantScene(std::uint64_t seed, Size monitor = {1920, 1080}, int mainLeft = -1)
      : monitor_(monitor),
        mainLeft_(mainLeft >= 0                    ? mainLeft
                  : monitor == Size{1920, 1080} ? 1300
                                                : monitor.width - 260) {
    ResetAssistant();
    std::srand(static_cast<unsigned>(seed));
    mainWindow.SetTopmost(true);
    view.autoPlayButton = autoPlay.Handle();
  }
  ~AssistantScene() {
    cycle.reset();
    SettleSearch();
  }
  AssistantScene(const AssistantScene&) = delete;
  AssistantScene& operator=(const AssistantScene&) = delete;

  // As the user does it: move there, press, release.
  void PressAutoPlay() {
    Rect r;
    desktop.WindowRect(autoPlay.Handle(), &r);
    desktop.UserMoveCursor({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    desktop.UserButton(virtual_keys::LeftButton, true);
    desktop.UserButton(virtual_keys::LeftButton, false);
  }

  // The main loop until done() holds or the limit passes. Searches take real
  // time; waiting for them after every dispatch makes them instant in virtual
  // time, so a run does not depend on the machine's speed.
  bool RunUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
    return desktop.RunUntil(
        [&] {
          if (SearchRunning.load(std::memory_order_acquire)) SettleSearch();
          return done && done();
        },
        limitMs);
  }

  // Declared before what is built from them.
 private:
  Size monitor_;
  int mainLeft_;

 public:
  FakeDesktop desktop{monitor_};
  // Our window, right of where the game usually is, so it never covers the board.
  FakeWindow& mainWindow = desktop.AddWindow(
      {"#32770", "Quarro Mimbo 4.3 - Pogo version", {mainLeft_, 100, mainLeft_ + 244, 480}});
  FakeButtonWindow& autoPlay = desktop.AddChild<FakeButtonWindow>(
      mainWindow, {"Button", "AutoPlay", {122, 300, 198, 324}}, [this] {
        if (cycle) cycle->ToggleAutoPlay();
      });
  GameScreen screen{mainWindow.Handle()};
  Engine engine;
  RecordingPlayView view{desktop};
  std::unique_ptr<PlayCycle> cycle = std::make_unique<PlayCycle>(screen, engine, view);
};
