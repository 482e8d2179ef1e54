// The reference game as a page the user plays with the mouse: the board until
// the game ends, the end panel until PLAY AGAIN is clicked, a portal page
// until its button is clicked, then a new game. Shared by every presenter of
// the game (the fake browser of the tests and the Windows program).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/render.h"
#include "game/rules.h"

namespace quarro {

class Session {
 public:
  explicit Session(std::uint64_t seed, int zoomPercent = 100);

  const Game& CurrentGame() const { return game_; }
  const View& CurrentView() const { return view_; }
  int GamesFinished() const { return finished_; }

  Canvas Render() const { return RenderWindow(game_, view_); }

  // A drag from the press to the release moves a stack; a press and release
  // on the same button clicks it. Window coordinates.
  void Press(Point window);
  void Release(Point window);
  // The browser's Ctrl+0.
  void ResetZoom() { view_.zoomPercent = 100; }

  // One line per event: "move FROM TO points P score S", "game N over score S
  // tokens T", "screen NAME", "game N start".
  const std::vector<std::string>& Log() const { return log_; }

 private:
  void Show(Screen screen, int variant, bool homeIcon);
  void StartGame();

  std::uint64_t seed_;
  Game game_;
  View view_;
  int finished_ = 0;
  int games_ = 0;
  Point pressed_{-1, -1};
  std::vector<std::string> log_;
};

}  // namespace quarro
