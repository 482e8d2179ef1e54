// mimbo think: the move a fresh engine settles on for each board text read
// from standard input, one line each.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/engine.h"
#include "settings/settings.h"
#include "tools/mimbo/command.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char kUsage[] =
    "think [--think-speed N] [--high-score] [--lookahead [2]]  < board texts, one per line";

void WaitUntilIdle() {
  // The search always ends by itself; a minute without an end means a fault,
  // and an abort is the way out that still leaves a consistent state.
  while (!WaitForSearch(std::chrono::seconds(60))) SearchAbort.store(1);
}

// As the play cycle does it: ask, and if the engine went off to search, wait
// for it and ask again about the same board.
MoveList Settle(Engine& engine, const BoardText& text) {
  WaitUntilIdle();
  ResetSearchState();
  MoveList moves = engine.Think(text);
  if (moves.empty()) {
    WaitUntilIdle();
    moves = engine.Think(text);
  }
  return moves;
}

int RunThinkCommand(const std::vector<std::string>& args) {
  int speed = 3;
  bool high_score = false;
  int look_ahead = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--think-speed" && i + 1 < args.size() &&
        mimbo_cli::ParseInt(args[i + 1], &speed)) {
      ++i;
    } else if (args[i] == "--high-score") {
      high_score = true;
    } else if (mimbo_cli::ParseLookAhead(args, &i, &look_ahead)) {
    } else {
      std::fprintf(stderr, "usage: mimbo %s\n", kUsage);
      return 2;
    }
  }
  ThinkSpeed = speed;
  HighScoreMode = high_score;
  LookAhead = look_ahead;
#ifdef _WIN32
  // Text mode would end the input at a stray Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  Engine engine;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const MoveList moves = Settle(engine, line);
    if (moves.empty()) {
      std::printf("-\n");
    } else if (moves.size() == 1) {
      std::printf("%d\n", moves[0]);
    } else {
      std::printf("%d %d\n", moves[0], moves[1]);
    }
  }
  std::fflush(stdout);
  return 0;
}

const mimbo_cli::Register kThink({"think", kUsage, RunThinkCommand});

}  // namespace
