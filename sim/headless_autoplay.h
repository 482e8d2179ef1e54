// The whole assistant with no window system: the reference game in a fake
// browser on a fake desktop, our main window with its AutoPlay button beside
// it, the engine and the play cycle, all in virtual time. The user presses
// AutoPlay and lets it play a number of games.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HeadlessOptions {
  int games = 5;
  std::uint64_t seed = 1;
  int thinkSpeed = 3;
  bool highScore = false;
  bool lookAhead = false;
};

struct HeadlessGame {
  int number = 0;
  int score = -1;  // as the game reports it
  int tokens = -1;
  int moves = 0;
  int scoreRead = -1;  // as the assistant read it off the end panel
  int tokensRead = -1;
};

struct HeadlessReport {
  std::vector<HeadlessGame> games;  // finished games, in order
  int counted = 0;                  // the assistant's own games count
  int illegalMoves = 0;             // drags the game refused
  std::uint64_t virtualMs = 0;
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
