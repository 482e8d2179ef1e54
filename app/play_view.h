// What the play cycle needs from the main window: its status panes, the board
// display, the button looks, and the cursor. The main window implements it;
// tests and the headless runner use a recording one.
#pragma once

#include <string>

#include "engine/board.h"
#include "platform/desktop.h"

class PlayView {
 public:
  virtual ~PlayView() = default;

  // Pane 0 the cycle state, 1 the elapsed auto-play time, 2 the games count,
  // 3 the high score, 4 the tokens.
  virtual void SetStatusPane(int pane, const std::string& text) = 0;
  // The board display.
  virtual void SetBoardText(const BoardText& text) = 0;
  virtual void SetHint(const MoveList& moves) = 0;
  // AutoPlay shows its Stop look and both hint buttons are disabled while
  // playing; the normal looks return otherwise.
  virtual void ShowPlaying(bool playing) = 0;
  // Puts the cursor at a screen point, as SetCursorPos does.
  virtual void MoveCursor(Point screen) = 0;
  // The window under this screen point is our AutoPlay button.
  virtual bool IsAutoPlayButtonAt(Point screen) = 0;
};
