// The play cycle's view in a terminal: one status line kept up to date in
// place (the cycle's state, games, high score, tokens, elapsed auto-play
// time), and a line above it for each hinted move, in words, and each switch
// of auto-play. Written to a file that is not a terminal, the status line is
// a new line whenever it changes (the clock aside).
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "app/play_view.h"

// The move a MoveList asks for, as a user reads it: rows and columns count
// from 1 at the top-left of the board.
std::string HintInWords(const MoveList& moves);

class TerminalView : public PlayView {
 public:
  TerminalView(std::FILE* out, bool inPlace, bool sayHints);

  void SetStatusPane(int pane, const std::string& text) override;
  void SetBoardText(const BoardText&) override {}
  void SetHint(const MoveList& moves) override;
  void ShowPlaying(bool playing) override;
  void MoveCursor(Point screen) override;
  // No button of ours is on the screen.
  bool IsAutoPlayButtonAt(Point) override { return false; }

  // A line above the status line.
  void Say(const std::string& line);
  // Leaves the status line as it stands and ends it.
  void Finish();
  std::string StatusLine() const;

 private:
  void Redraw(bool force);

  std::FILE* out_;
  bool inPlace_;
  bool sayHints_;
  std::array<std::string, 5> panes_;
  MoveList lastHint_;
  std::string shown_;  // the status line as last written, clock excluded
  bool statusOnScreen_ = false;
};
