// The reference game as a page the user plays with the mouse: the board until
// the game ends, the end panel until PLAY AGAIN is clicked, a portal page
// until its button is clicked, then the next game. The one play logic behind
// every presenter of the game (the fake browser of the tests and the Windows
// program); a presenter only turns its input into window points and keys and
// shows Render().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/browser_family.h"
#include "game/render.h"
#include "game/rules.h"

namespace quarro {

// What the game saw happen, in order.
struct SessionEvent {
  enum class Kind { Move, IllegalMove, PlayAgain, Continue, Resume, ZoomReset, Zoom, PageSize };
  Kind kind = Kind::Move;
  int from = -1;  // board-text positions of a move
  int to = -1;
  friend bool operator==(const SessionEvent&, const SessionEvent&) = default;
};

struct SessionOptions {
  std::uint64_t seed = 1;  // the first game's; each next game takes the next seed
  int zoomPercent = 100;
  Size page = {kPageWidth, kPageHeight};
  // Games that end within about ten moves (Game::Short).
  bool shortGames = false;
  // The browser's frame above the page (View::frameTop).
  int frameTop = kFrameTop;
  // The monitor's scale (View::displayScale).
  double displayScale = 1.0;
  // The zoom Ctrl+0 returns to: the browser's default zoom setting.
  int defaultZoom = 100;
  // Whose zoom steps Ctrl+plus and Ctrl+minus walk, and whether the page
  // scale is rounded to sixtieths (Firefox).
  BrowserFamily family = BrowserFamily::Chrome;
  // How new pieces arrive (Game's rule).
  ArrivalRule arrivals = ArrivalRule::Reference;
};

// The browser's zoom steps, as Ctrl+plus and Ctrl+minus walk them: Chrome's
// (Edge's and Internet Explorer's alike) or Firefox's. From a zoom between
// steps the next step that way; at the ends the zoom stays.
int NextZoomStep(int percent, int direction, BrowserFamily family = BrowserFamily::Chrome);
// The smallest and largest zoom of a family.
int MinZoom(BrowserFamily family);
int MaxZoom(BrowserFamily family);

class Session {
 public:
  explicit Session(const SessionOptions& options);
  explicit Session(std::uint64_t seed, int zoomPercent = 100);

  const Game& CurrentGame() const { return game_; }
  const View& CurrentView() const { return view_; }
  int GamesFinished() const { return finished_; }
  // Changes whenever what Render() draws changes.
  std::uint64_t Revision() const { return revision_; }

  Canvas Render() const { return RenderWindow(game_, view_); }
  // What a perfect reader reads from Render() (zoom aside).
  std::string ExpectedText() const { return PerfectReading(game_, view_.screen); }

  // A drag from the press to the release moves a stack; a press and release
  // on the screen's button clicks it. Window coordinates of Render(), whose
  // page starts frameTop rows down.
  void Press(Point window);
  void Release(Point window);

  // The browser's Ctrl+0 (to the default zoom), Ctrl+plus and Ctrl+minus, and
  // its window resized (the page area in device pixels).
  void ResetZoom();
  void StepZoom(int direction);
  void SetZoom(int percent);
  void SetPageSize(Size page);

  // Puts the session into a chosen state, for tests and demos: another game
  // (kept as it is, played on from there), another screen.
  void SetGame(const Game& game);
  void Show(Screen screen, int variant = 0, bool homeIcon = true);

  // One line per event, in order:
  //   game N start seed S
  //   move FROM TO points P score S    (board positions, row * 10 + column)
  //   refused FROM TO                  (a drag between cells the rules refuse)
  //   game N over score S tokens T
  //   screen NAME [2] [no-home]
  //   zoom P
  //   page WxH
  const std::vector<std::string>& Log() const { return log_; }
  const std::vector<SessionEvent>& Events() const { return events_; }

 private:
  void StartGame();
  void Note(std::string line);
  void Changed() { ++revision_; }
  // A portal button or the lobby's tile: back to the game, or on to the next
  // one when it is over.
  void GoOn();

  SessionOptions options_;
  Game game_;
  View view_;
  int finished_ = 0;
  int games_ = 0;
  bool pressed_ = false;
  Point pressAt_;
  std::uint64_t revision_ = 0;
  std::vector<std::string> log_;
  std::vector<SessionEvent> events_;
};

}  // namespace quarro
