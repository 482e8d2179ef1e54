// The play cycle: everything the main window drives from its timers. It
// watches the game, keeps the board display current, shows and plays hints,
// runs auto-play, counts games and enforces the play-time limit.
//
// Handlers run only from message dispatch, so a wait that pumps messages
// (WaitPumping, the move executor's pauses) may run them inside another one;
// MoveDone and PlayActive keep a second step from starting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/play_view.h"
#include "engine/engine.h"
#include "screen/board_picture.h"
#include "screen/game_screen.h"

// Process-wide, like the play flags the cycle writes (PlayActive,
// HintPlayActive, PlayDelayUnit live with the game screen).
extern std::uint8_t InGame;  // a game was seen in progress since the last counted end
extern std::int32_t GamesPlayed;
extern std::int32_t HighScore;
extern std::int32_t TokensTotal;
extern Point LastCursorPoint;
extern std::uint32_t LastCursorMoveTick;
extern std::uint8_t FrontWaitArmed;
// The play-time limit has run out since auto-play was switched on; it ends
// auto-play at the next game end whatever the settings say meanwhile.
extern std::uint8_t PlayTimeExpired;

// Back to program start; the program never needs it, every test does.
void ResetPlayCycleState();

// Status texts the play cycle shows in pane 0, which holds each whole.
inline constexpr const char* kBoardUnreadable = "Board cannot be read";
inline constexpr const char* kSettingZoom = "Setting page zoom...";
// No zoom step lets 848 x 600 page pixels fit the monitor; the log has the sizes.
inline constexpr const char* kPageDoesNotFit = "Page does not fit screen";
// A status text with the page's scale, when it is not one device pixel per
// page pixel ("Playing..." at 150: "Playing at 150 %"; percent 100: the text
// as it is).
std::string WithPageScale(const std::string& text, int percent);

namespace timer_ids {
constexpr unsigned kMonitor = 104;
constexpr unsigned kAutoPlay = 105;
constexpr unsigned kPlayTimeLimit = 106;
constexpr unsigned kElapsed = 107;
constexpr unsigned kElapsedEnable = 108;
constexpr unsigned kKeepInFront = 109;
constexpr unsigned kHintPoll = 110;
constexpr unsigned kPlayHintPoll = 111;
constexpr unsigned kAutoPlayPoll = 112;
constexpr unsigned kWaitSearch = 113;
constexpr unsigned kStillLook = 114;
}  // namespace timer_ids

class PlayCycle {
 public:
  PlayCycle(GameScreen& screen, Engine& engine, PlayView& view);
  // Kills every timer of the cycle: nothing may call into a dead cycle.
  ~PlayCycle();
  PlayCycle(const PlayCycle&) = delete;
  PlayCycle& operator=(const PlayCycle&) = delete;

  // What the main window does at start-up: "Games: 0", the monitoring timer
  // and the timer that allows the elapsed time to show.
  void Start();

  // The three buttons.
  void ToggleAutoPlay();
  void ShowHint();
  void PlayHint();

  void OnTimer(unsigned id);

  void PlayStep();
  void MonitorStep();
  void UpdateStatistics(const BoardText& text);
  void ArmPlayTimeLimit();

  // Writes the high score and tokens panes; the bug-report command borrows
  // pane 3 and calls this to give it back.
  void ShowCounters();
  // Told once per counted game with its readings (after they were raised to 0).
  std::function<void(int score, int tokens)> onGameCounted;

  std::uint8_t MoveDone = 1;
  std::uint8_t ShowElapsed = 0;
  // Tick when auto-play was last switched on.
  std::uint32_t AutoPlayStart = 0;

  // Auto-play that has made no progress this long stops and says so.
  static constexpr std::uint32_t kWatchdogMs = 5 * 60 * 1000;
  std::uint32_t WatchdogMs = kWatchdogMs;
  // Why auto-play last stopped by itself; shown in pane 0 until the game's
  // board is read again or a button is pressed. Empty when it did not.
  const std::string& StopReason() const { return stopReason_; }

 private:
  void Arm(unsigned id, std::uint32_t ms);
  void Kill(unsigned id);
  void MonitorTimer();
  void AutoPlayTimer();
  void KeepInFrontTimer();
  void ShowElapsedTime();
  // The poll timers: nothing until the search has finished.
  void HintPollTimer();
  void PlayHintPollTimer();
  void AutoPlayPollTimer();
  MoveList SearchMove() const;
  // In the pause after an auto-play move: the board that stands then is
  // what the next step will see, so its search runs while the pause does.
  void WaitSearchTimer();
  // The first standing board after a drag says what arrived after it.
  void LearnArrivals(const BoardText& text);
  // Pane 0, and its changes in the activity log.
  void SetStatus(const std::string& text);
  // Plays moves on the game; after a drag the engine's next board is new.
  std::uint8_t PlayMove(const MoveList& moves);
  std::uint32_t StepPeriod() const;
  // Stops a running auto-play and keeps the reason in pane 0.
  void StopAutoPlay(const std::string& reason);
  // Pane 0 from monitoring: leaves a stop reason up until the board shows.
  void SetMonitorStatus(const std::string& text);
  // A reading that differs from the last one, or a counted game, is progress.
  void NoteProgress(const BoardText& text);
  // The end of a hint move, unless AutoPlay took it over meanwhile.
  void EndHintPlay();
  // False for cells that cannot be a settled board; after a few in a row pane 0
  // says so.
  bool PlayableReading(const BoardText& text);
  // A browser game moves between positions: a reading is one only when the
  // cells (and a panel's numbers) are as a look a moment earlier saw them.
  // Each reading is the next one's earlier look.
  bool StandsStill(const BoardText& text);
  // For a hint: reads until two looks agree, a while at most; false when
  // the board never stood. Dispatches messages meanwhile.
  bool ReadStandingBoard(BoardText* text);
  // The next auto-play step, and a look shortly before it.
  void ArmStep(std::uint32_t ms);
  void StillLookTimer();
  // The page of the window the game was last read in is between zoom keys:
  // unreadable for a moment, still the game's. A press of AutoPlay then is
  // taken, and auto-play brings the game in front, where the keys may go;
  // the click on our window that made it took the front from the game.
  bool GamePageBeingPrepared() const;

  GameScreen& screen_;
  Engine& engine_;
  PlayView& view_;
  bool cursorWatchStarted_ = false;
  std::uint32_t handMoves_ = 0;  // the user's pointer moves auto-play began with
  // The bug-report window holds pane 3 while it is open.
  bool bugReportOpen_ = false;
  std::string stopReason_;
  // The board the search that runs was started for.
  BoardText pendingText_;
  BoardText progressText_;
  std::uint32_t progressTick_ = 0;
  int unrestingReadings_ = 0;
  // Where monitoring last read the game.
  WindowHandle gameReadIn_ = 0;
  // The last drag and the board it was played on, until a board after it
  // has been learned from; from -1 when there is none.
  BoardText playedOn_;
  int playedFrom_ = -1;
  int playedTo_ = -1;
  std::uint32_t playedTick_ = 0;
  // The last look at the game for StandsStill: its cells, the panel's
  // numbers when it showed one (else -1), and when.
  BoardText lookText_;
  // The board's picture of that look, and the one just taken (kept to
  // reuse its memory).
  BoardPicture lookPicture_;
  BoardPicture picture_;
  int lookScore_ = -1;
  int lookTokens_ = -1;
  std::uint32_t lookTick_ = 0;
  bool lookTaken_ = false;
  // Taken since the last reading that was played on.
  bool lookFresh_ = false;
  // The step's reading was in motion: the next step comes soon.
  bool stepInMotion_ = false;
};

// The support library's bug-report window is open.
bool BugReportWindowOpen();
