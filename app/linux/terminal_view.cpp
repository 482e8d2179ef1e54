/*
 * Turns status panes, hints and messages into output on one stdio stream. Pane changes and
 * messages both end in Redraw, which compares the clockless StatusLine with shown_ and writes when
 * they differ or when forced. statusOnScreen_ records that an unfinished status line is showing,
 * so that Say can erase it first and Finish can end it.
 */
#include "app/linux/terminal_view.h"

#include "screen/game_screen.h"

std::string HintInWords(const MoveList& moves) {
  auto cell = [](int p) {
    return "row " + std::to_string(p / 10 + 1) + ", column " + std::to_string(p % 10 + 1);
  };
  // Cells are numbered row * 10 + column from 0, so {93, 45} reads as row 10, column 4 onto column
  // 6. A pair with an entry outside 0 to 99 falls through to "no move".
  if (moves.size() == 2 && moves[0] >= 0 && moves[0] < 100 && moves[1] >= 0 && moves[1] < 100) {
    return "move the piece at " + cell(moves[0]) + " (with the pieces on it) onto column " +
           std::to_string(moves[1] % 10 + 1);
  }
  if (moves.size() == 1) {
    switch (moves[0]) {
      case 101:
        return "press Continue";
      case 103:
        return "press Continue Game";
      case 104:
        return "press Play Again";
      default:
        return "press status item " + std::to_string(moves[0]);
    }
  }
  return "no move";
}

TerminalView::TerminalView(std::FILE* out, bool inPlace, bool sayHints)
    : out_(out), inPlace_(inPlace), sayHints_(sayHints) {}

std::string TerminalView::StatusLine() const {
  std::string line = panes_[0].empty() ? "Starting..." : panes_[0];
  for (int pane : {2, 3, 4}) {
    if (!panes_[pane].empty()) line += "  " + panes_[pane];
  }
  return line;
}

void TerminalView::SetStatusPane(int pane, const std::string& text) {
  if (pane < 0 || pane >= static_cast<int>(panes_.size()) || panes_[pane] == text) return;
  panes_[pane] = text;
  // The clock ticks every second; a log file needs it only with the others.
  Redraw(inPlace_ && pane == 1);
}

void TerminalView::SetHint(const MoveList& moves) {
  // An empty list is remembered too, without a line, so a hint that returns after it is said
  // again.
  if (!sayHints_ || moves == lastHint_) return;
  lastHint_ = moves;
  if (!moves.empty()) Say("hint: " + HintInWords(moves));
}

void TerminalView::ShowPlaying(bool playing) {
  Say(playing ? "auto-play on (Pause stops it)" : "auto-play off");
}

void TerminalView::MoveCursor(Point screen) { MoveCursorTo(screen.x, screen.y); }

void TerminalView::Say(const std::string& line) {
  if (inPlace_ && statusOnScreen_) std::fputs("\r\033[K", out_);
  std::fprintf(out_, "%s\n", line.c_str());
  statusOnScreen_ = false;
  // In place, the status just erased must be rewritten though its text is unchanged; elsewhere the
  // earlier line still stands.
  Redraw(inPlace_);
}

void TerminalView::Redraw(bool force) {
  const std::string line = StatusLine();
  if (!force && line == shown_) return;
  shown_ = line;
  const std::string full = panes_[1].empty() ? line : line + "  " + panes_[1];
  if (inPlace_) {
    std::fprintf(out_, "\r\033[K%s", full.c_str());
    statusOnScreen_ = true;
  } else {
    std::fprintf(out_, "%s\n", full.c_str());
  }
  std::fflush(out_);
}

void TerminalView::Finish() {
  if (inPlace_ && statusOnScreen_) std::fputs("\n", out_);
  statusOnScreen_ = false;
  std::fflush(out_);
}
