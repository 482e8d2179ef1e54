// The assistant on a fake desktop, as a user has it: our main window beside
// the game with its AutoPlay button, the game screen, the engine and the play
// cycle, all in virtual time. The reference game's browser is added by whoever
// uses the scene.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/play_cycle.h"
#include "engine/search_thread.h"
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
        mainLeft_(mainLeft >= 0                 ? mainLeft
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
    if (charging_ == this) {
      charging_ = nullptr;
      StartSearchThread = StartDetachedThread;
    }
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

  // From now on a search's real time counts in virtual time where the play
  // cycle waits for it: a step or its poll that comes before the search would
  // have ended runs when it ends. A search that ends within the pause costs
  // nothing. One scene at a time.
  void ChargeThinkTime() {
    charging_ = this;
    StartSearchThread = [](void (*body)()) {
      charging_->searchStarted_ = charging_->desktop.Now();
      charging_->searchPending_ = true;
      return StartDetachedThread(body);
    };
  }
  // Virtual time added for searches, and every search's real time (us).
  std::uint64_t ThinkChargedMs() const { return thinkChargedMs_; }
  const std::vector<std::uint32_t>& SearchMicros() const { return searchMicros_; }

  // The main loop until done() holds or the limit passes. Searches take real
  // time; waiting for them after every dispatch makes them instant in virtual
  // time, so a run does not depend on the machine's speed (unless the think
  // time is charged).
  bool RunUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
    return desktop.RunUntil(
        [&] {
          if (SearchRunning.load(std::memory_order_acquire)) SettleSearch();
          if (charging_ == this) Charge();
          return done && done();
        },
        limitMs);
  }

  // Declared before what is built from them.
 private:
  void Charge() {
    if (searchPending_ && !SearchRunning.load(std::memory_order_acquire)) {
      searchPending_ = false;
      const std::uint32_t us = LastSearchMicros.load(std::memory_order_relaxed);
      searchMicros_.push_back(us);
      readyAt_ = searchStarted_ + (us + 999) / 1000;
    }
    if (readyAt_ <= desktop.Now()) return;
    // Only the step and its poll want the result; anything else that comes
    // first runs as it would beside a searching thread.
    std::uint64_t next = UINT64_MAX, wantedAt = UINT64_MAX;
    for (const TimerInfo& t : desktop.Timers()) {
      next = std::min(next, t.due);
      if (t.id == timer_ids::kAutoPlay || t.id == timer_ids::kAutoPlayPoll) {
        wantedAt = std::min(wantedAt, t.due);
      }
    }
    if (wantedAt != next || next >= readyAt_) return;
    thinkChargedMs_ += readyAt_ - std::max(next, desktop.Now());
    desktop.Sleep(static_cast<std::uint32_t>(readyAt_ - desktop.Now()));
    readyAt_ = 0;
  }

  static inline AssistantScene* charging_ = nullptr;
  std::uint64_t searchStarted_ = 0;
  bool searchPending_ = false;
  std::uint64_t readyAt_ = 0;
  std::uint64_t thinkChargedMs_ = 0;
  std::vector<std::uint32_t> searchMicros_;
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
