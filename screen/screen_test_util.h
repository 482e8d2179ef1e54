// Shared set-up for the game-screen tests: a fake desktop with the reference
// game in a fake browser, and fresh process-wide state around every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "game/browser/fake_browser.h"
#include "game/policy.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_screen_on_failure.h"
#include "screen/game_screen.h"
#include "screen/scaled_window_test_util.h"
#include "settings/settings.h"

// Each state drawn at once: for cases that read frames, not a game in motion.
inline quarro::BrowserOptions StillPictures() {
  quarro::BrowserOptions options;
  options.anim = quarro::AnimSpeed::None;
  return options;
}

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() {
    ResetGameScreenState();
    ResetSettingsToDefaults();
  }
  ~ScreenTest() override { ResetGameScreenState(); }

  quarro::FakeBrowser& AddBrowser(const quarro::BrowserOptions& options = {}, Point at = {40, 30}) {
    quarro::FakeBrowser& b = quarro::AddFakeBrowser(desktop, at, options);
    desktop.SetForegroundWindow(b.Handle());
    return b;
  }

  // A window of `picture`'s size at `at`, showing it.
  PictureBrowser AddPictureBrowser(ScaledWindow picture, Point at = {40, 30},
                                   const char* className = "Chrome_WidgetWin_1") {
    return ::AddPictureBrowser(desktop, std::move(picture), at, className);
  }

  // Locate cycles until the anchor is found (a lost anchor takes up to six).
  bool LocateWithin(GameScreen& screen, int cycles = 7) {
    for (int i = 0; i < cycles; ++i) {
      if (screen.LocateGame()) return true;
    }
    return false;
  }

  // A game some greedy moves in, so marks, lamps and gaps show up.
  static quarro::Game PlayedGame(std::uint64_t seed, int moves) {
    return quarro::PlayGreedy(seed, moves);
  }

  FakeDesktop desktop{{1920, 1080}};
  ScreenOnFailure screenOnFailure{desktop};
};
