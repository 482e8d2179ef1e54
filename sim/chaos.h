// The disturbance run: the assistant auto-plays short games of the reference
// game on a fake desktop while a simulated person at the computer resizes,
// zooms, minimizes, covers, moves and closes the browser, opens the portal's
// lobby, holds the mouse button, and presses our buttons at odd moments, in
// all three browser families. All in virtual time: hours in minutes.
//
// It watches what a user would be hurt by: auto-play sitting on with nothing
// happening, a stop that does not say why, a game counted twice or with
// another game's numbers, a game left uncounted, input that lands outside the
// game's window, a drag the game refused, and the AutoPlay button's look, the
// play flags and the timers disagreeing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/headless_autoplay.h"

struct ChaosOptions {
  double hours = 1.0;  // virtual time
  std::uint64_t seed = 1;
  int thinkSpeed = 3;
  bool highScore = false;
  // The monitor's scale and the browsers' default zoom (see ScaledScene).
  double displayScale = 1.0;
  int defaultZoom = 100;
  // How the games move (a quarro::AnimSpeed); 0: still pictures.
  int anim = 1;
};

// One kind of disturbance and how the assistant took it.
struct ChaosKind {
  std::string name;
  int count = 0;
  int resumed = 0;      // play went on by itself
  int stopped = 0;      // auto-play stopped itself and said why
  int userStopped = 0;  // the user's own action stopped it, as designed
  std::uint64_t resumeTotalMs = 0;
  std::uint64_t resumeMaxMs = 0;
  // What pane 0 said when it stopped, with how often.
  std::map<std::string, int> reasons;
};

struct ChaosReport {
  std::vector<HeadlessGame> games;  // finished games, in order
  int counted = 0;                  // the assistant's games count
  int refused = 0;                  // drags the game refused
  std::vector<ChaosKind> kinds;
  int gamesPerFamily[3] = {0, 0, 0};  // Chrome, Internet Explorer, Firefox
  // Faults; a clean run has all of them 0.
  int silentStalls = 0;    // auto-play on, no progress for 10 minutes
  int silentStops = 0;     // auto-play went off without a reason or the user
  int doubleCounts = 0;    // a game counted more than once
  int wrongReadings = 0;   // a count with another score or tokens, or no panel
  int uncounted = 0;       // a game whose panel was left in peace, never counted
  int outsideInputs = 0;   // a press, release or key of ours outside the game
  int disagreements = 0;   // button look, flags and timers out of step
  int playedInMotion = 0;  // a drag pressed while a move still played out
  std::uint64_t virtualMs = 0;
  double realSeconds = 0;
  // The first fault, in words, with where it happened.
  std::string firstFault;

  bool Clean() const {
    return silentStalls == 0 && silentStops == 0 && doubleCounts == 0 && wrongReadings == 0 &&
           uncounted == 0 && outsideInputs == 0 && disagreements == 0 && refused == 0 &&
           playedInMotion == 0;
  }
};

ChaosReport RunChaos(const ChaosOptions& options, const HeadlessCallbacks& callbacks = {});
