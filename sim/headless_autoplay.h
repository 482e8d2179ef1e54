// The whole assistant with no window system: the reference game in a fake
// browser on a fake desktop, our main window with its AutoPlay button beside
// it, the engine and the play cycle, all in virtual time. The user presses
// AutoPlay and lets it play a number of games.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/cximage.h"

struct HeadlessOptions {
  int games = 5;
  std::uint64_t seed = 1;
  int thinkSpeed = 3;
  bool highScore = false;
  int lookAhead = 0;  // as the LookAhead setting
  // The monitor's scale and the browser's default zoom the game is shown at
  // (see ScaledScene).
  double displayScale = 1.0;
  int defaultZoom = 100;
  // The browser (a quarro::BrowserFamily) and games of about ten moves.
  int family = 0;
  bool shortGames = false;
  // How the game drops new pieces (a quarro::ArrivalRule).
  int arrivals = 0;
  // The monitor's colour management (see BrowserOptions::displayColors).
  std::function<void(CxImage&)> displayColors;
  // How the game moves (a quarro::AnimSpeed): normal unless told; 0: still
  // pictures.
  int anim = 1;
};

// Where a user at a display scale has things: a monitor as laptops at that
// scale have (full HD up to 175 %, QHD at 200 %, 4K above), and the game's
// browser window at (40, 30) with a page that shows the game's 848 x 600 CSS
// pixels at the default zoom, cut to what fits above the taskbar. At 100 %
// and 100 % zoom, the scene as it always was.
struct ScaledScene {
  int monitorWidth = 1920;
  int monitorHeight = 1080;
  int taskbarHeight = 48;
  // Our window's left edge: right of a page grown with the scale.
  int ourWindowLeft = -1;
  int pageWidth = 848;  // the page area, device pixels
  int pageHeight = 600;
};
ScaledScene SceneFor(double displayScale, int defaultZoom, int family = 0);

struct HeadlessGame {
  int number = 0;
  int score = -1;  // as the game reports it
  int tokens = -1;
  int moves = 0;
  int kind6Bonuses = 0;  // groups of kind 6 cleared, each with its bonus
  int scoreRead = -1;    // as the assistant read it off the end panel
  int tokensRead = -1;
};

struct HeadlessReport {
  std::vector<HeadlessGame> games;  // finished games, in order
  int counted = 0;                  // the assistant's own games count
  // Board readings taken while the game showed its board, and those that
  // differ from what the page shows.
  int boardReadings = 0;
  int wrongBoardReadings = 0;
  std::string firstWrongReading;  // "read ... shown ..."
  // Of boardReadings, those taken while the game's board was in motion: no
  // board stands then to compare them with.
  int movingReadings = 0;
  // Drags pressed while a move still played out on the page.
  int playedInMotion = 0;
  int illegalMoves = 0;  // drags the game refused
  std::uint64_t virtualMs = 0;
  // Of virtualMs, what waiting for searches added: their real time where
  // the play cycle wanted a result before the search had ended.
  std::uint64_t thinkChargedMs = 0;
  std::vector<std::uint32_t> searchMicros;  // every search's real time
  double realSeconds = 0;
  // Empty when the run ended as planned.
  std::string failure;
};

struct HeadlessCallbacks {
  // A game is over and the assistant has counted it (or the run ended first).
  std::function<void(const HeadlessGame&)> onGame;
  // Moves played in the game now running; called after every dispatch that
  // played one.
  std::function<void(int finishedGames, int movesInGame)> onProgress;
};

HeadlessReport RunHeadlessAutoPlay(const HeadlessOptions& options,
                                   const HeadlessCallbacks& callbacks = {});
