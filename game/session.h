// The reference game as a page the user plays with the mouse: the board until
// the game ends, the end panel until PLAY AGAIN is clicked, a portal page
// until its button is clicked, then the next game. The one play logic behind
// every presenter of the game (the fake browser of the tests and the Windows
// program); a presenter only turns its input into window points and keys and
// shows Render().
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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

// How the game moves: none (each state drawn at once, still), normal (the
// pace of a casual browser game), slow (twice as long).
enum class AnimSpeed { None, Normal, Slow };
bool ParseAnimSpeed(std::string_view text, AnimSpeed* out);
std::string AnimSpeedName(AnimSpeed speed);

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
  AnimSpeed anim = AnimSpeed::Normal;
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

  // The picture at the game's clock: today's still picture without
  // animation, else the timeline's frame at Time(). Revision() moves on
  // with the clock a frame (16 ms) at a time.
  Canvas Render() const;
  // Any moment of the timeline laid out so far, and what it shows.
  Canvas RenderAt(std::uint64_t ms) const;
  Motion MotionAt(std::uint64_t ms) const;

  // The game's clock in milliseconds, the presenter's own (virtual on the
  // fake desktop). It only goes forward; animations are laid out on it from
  // the input that sets them off, and their log lines are written as it
  // passes their ends.
  void SetTime(std::uint64_t ms);
  std::uint64_t Time() const { return now_; }
  AnimSpeed Speed() const { return options_.anim; }
  // Something moves that stops moving: a lifted stack, what a move set off,
  // the end panel coming in (the background and the glow never stop).
  bool Animating() const { return lifted_ || now_ < busyUntil_; }
  // When all that is laid out so far has come to rest.
  std::uint64_t RestsAt() const { return std::max(now_, busyUntil_); }
  // The pointer moved, with or without the button down; it left the page.
  void PointerMove(Point window);
  void PointerLeave();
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
  // and with animation, when each animation starts and ends (T: Time()):
  //   anim NAME start T | anim NAME end T
  //   busy FROM TO                     (a drag while a move played out: not taken)
  //   NAME: drag, slide-back, move (all a move sets off: settle, flash,
  //   pop, fall, drop-in, score), panel (dim, fade, count)
  const std::vector<std::string>& Log() const { return log_; }
  const std::vector<SessionEvent>& Events() const { return events_; }

 private:
  void StartGame();
  // Puts a screen up; Show also ends what was moving on the last one.
  void ShowScreen(Screen screen, int variant, bool homeIcon);
  void Note(std::string line);
  void Changed() { ++revision_; }

  // --- the timeline ---
  // A stretch of time in which pieces go from one board to the next.
  struct Glide {
    Piece piece;
    float fromX = 0, fromY = 0, toX = 0, toY = 0;
  };
  struct Transition {
    enum class Kind { Settle, SlideBack, Flash, Pop, Fall, DropIn } kind = Kind::Settle;
    std::uint64_t start = 0, end = 0;
    std::array<Piece, kColumns * kRows> rest{};  // the pieces that stay put
    std::vector<Glide> glides;
  };
  struct Floater {
    std::string text;
    float x = 0, y = 0;
    std::uint64_t start = 0, end = 0;
  };
  // A duration at the session's speed.
  std::uint64_t Ms(int normalMs) const;
  bool Animated() const { return options_.anim != AnimSpeed::None; }
  // Lays out what a legal move set off, from the board before it with the
  // stack held where the pointer let it go.
  void LayOutMove(const Game& before, int fromCol, int fromRow, int toCol, float dx, float dy);
  void LayOutSlideBack(float dx, float dy);
  void LayOutPanel(std::uint64_t start);
  void Mark(std::uint64_t at, const std::string& name, const char* edge);
  void FlushMarks(std::uint64_t upTo);
  // Drops what is laid out (the screen or the game changed under it).
  void ClearTimeline();
  // The stack under the press: its column and lowest row; false when the
  // press was on no piece.
  bool LiftedStack(int* col, int* row) const;
  // A portal button or the lobby's tile: back to the game, or on to the next
  // one when it is over.
  void GoOn();

  SessionOptions options_;
  Game game_;
  View view_;
  int finished_ = 0;
  int games_ = 0;
  bool pressed_ = false;
  bool busyPress_ = false;  // pressed while a move played out: not taken
  Point pressAt_;
  // The timeline.
  std::uint64_t now_ = 0;
  std::uint64_t frame_ = 0;
  bool lifted_ = false;  // the pressed stack passed the drag threshold
  Point pointer_;        // under the default frame, at 1:1
  bool pointerKnown_ = false;
  std::uint64_t pointerMovedAt_ = 0;
  std::uint64_t busyUntil_ = 0;  // board input waits until then
  std::vector<Transition> transitions_;
  std::vector<Floater> floaters_;
  int scoreFrom_ = 0, scoreTo_ = 0;
  std::uint64_t scoreStart_ = 0, scoreEnd_ = 0;
  bool panelLaidOut_ = false;
  std::uint64_t panelStart_ = 0;
  std::uint64_t panelAcceptsAt_ = 0;
  struct PendingMark {
    std::uint64_t at;
    std::string line;
  };
  std::vector<PendingMark> marks_;
  std::uint64_t revision_ = 0;
  std::vector<std::string> log_;
  std::vector<SessionEvent> events_;
};

}  // namespace quarro
