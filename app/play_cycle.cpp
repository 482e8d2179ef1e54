#include "app/play_cycle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/arrivals.h"
#include "imaging/analysis.h"
#include "screen/activity_log.h"
#include "screen/board_picture.h"
#include "screen/display_colors.h"
#include "screen/page_prep.h"
#include "screen/page_scale_finder.h"
#include "settings/settings.h"

std::uint8_t InGame = 1;
std::int32_t GamesPlayed = 0;
std::int32_t HighScore = 0;
std::int32_t TokensTotal = 0;
Point LastCursorPoint{0, 0};
std::uint32_t LastCursorMoveTick = 0;
std::uint8_t FrontWaitArmed = 0;
std::uint8_t PlayTimeExpired = 0;

void ResetPlayCycleState() {
  PlayTimeExpired = 0;
  InGame = 1;
  GamesPlayed = 0;
  HighScore = 0;
  TokensTotal = 0;
  LastCursorPoint = {0, 0};
  LastCursorMoveTick = 0;
  FrontWaitArmed = 0;
  LearnedArrivals.Reset();
  GameMoveNumber = 0;
}

namespace {

using namespace timer_ids;

constexpr std::uint32_t kPollPeriod = 20;
// After a move, the first look for the board that stands, and the next ones
// while it is still in motion; none this close to the step.
constexpr std::uint32_t kWaitSearchFirst = 200;
constexpr std::uint32_t kWaitSearchAgain = 100;
constexpr std::uint32_t kWaitSearchLast = 150;
constexpr std::uint32_t kMonitorPeriod = 500;
// Two looks this far apart that agree see a board at rest; a piece that
// falls, flashes or is dragged changes cells in less.
constexpr std::uint32_t kStillGap = 200;
// A hint waits this long at most for the board to stand; the longest
// cascade at the slow pace takes a few seconds.
constexpr std::uint32_t kStandingWaitMs = 10000;
// The user holds the primary button still this long to take the mouse back.
constexpr std::uint32_t kMouseHoldMs = 3000;
constexpr float kMouseRestRadius = 15.0f;

std::string Format(const char* format, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

bool SearchDone() { return SearchRunning.load(std::memory_order_acquire) == 0; }

// Think hands out nothing when it has just started a search; a search thread
// that ends before we look must not lose its move (nor make the play's timing
// depend on the thread's speed), so that case goes to the poll timer too. A
// poll with no move to show or play does nothing.
bool NeedsPoll(const MoveList& moves) { return !SearchDone() || moves.empty(); }

// A move is aimed at the cells; a lamp that changed meanwhile does not move them.
bool SameCells(const BoardText& a, const BoardText& b) {
  for (int i = 0; i < kCellCount; ++i) {
    if (BoardTextAt(a, i) != BoardTextAt(b, i)) return false;
  }
  return true;
}

// Pieces on the board, or the end panel.
bool ShowsGame(const BoardText& text) {
  if (BoardTextAt(text, 104) == 'X') return true;
  for (int i = 0; i < kCellCount; ++i) {
    if (BoardTextAt(text, i) != '.') return true;
  }
  return false;
}

const char kGameNotFound[] = "Game Not Found";
const char kNoProgress[] = "Stopped: no progress";
const char kPlayTimeUp[] = "Stopped: time limit";
// A page being drawn settles within a reading or two; more in a row than this
// is something the user should hear about.
constexpr int kUnrestingReadingsToTell = 3;

}  // namespace

bool BugReportWindowOpen() {
  Desktop& desktop = CurrentDesktop();
  // As FindWindow: hidden windows count too.
  for (WindowHandle w : desktop.TopLevelWindows()) {
    if (desktop.ClassName(w, 256) == "libBRDlg" && desktop.Title(w, 256) == "Send Bug Report") {
      return true;
    }
  }
  return false;
}

PlayCycle::PlayCycle(GameScreen& screen, Engine& engine, PlayView& view)
    : screen_(screen), engine_(engine), view_(view) {}

PlayCycle::~PlayCycle() {
  if (!HasDesktop()) return;
  for (unsigned id = kMonitor; id <= kStillLook; ++id) CurrentDesktop().KillTimer(id);
}

void PlayCycle::Arm(unsigned id, std::uint32_t ms) {
  CurrentDesktop().SetTimer(id, ms, [this](unsigned fired) { OnTimer(fired); });
}

void PlayCycle::Kill(unsigned id) { CurrentDesktop().KillTimer(id); }

std::uint32_t PlayCycle::StepPeriod() const {
  return static_cast<std::uint32_t>(PlayDelayUnit) * 301;
}

void PlayCycle::Start() {
  MoveDone = 1;
  ShowElapsed = 0;
  view_.SetStatusPane(2, Format("Games: %d", GamesPlayed));
  ShowCounters();
  Arm(kMonitor, kMonitorPeriod);
  Arm(kElapsedEnable, 60000);
}

void PlayCycle::ShowCounters() {
  view_.SetStatusPane(3, Format("HiScore: %d", HighScore));
  view_.SetStatusPane(4, Format("Tokens: %d", TokensTotal));
}

void PlayCycle::OnTimer(unsigned id) {
  switch (id) {
    case kMonitor:
      MonitorTimer();
      break;
    case kAutoPlay:
      AutoPlayTimer();
      break;
    case kPlayTimeLimit:
      Kill(kPlayTimeLimit);
      AlwaysPlayAgain = false;
      PlayTimeExpired = 1;
      break;
    case kElapsed:
      ShowElapsedTime();
      break;
    case kElapsedEnable:
      Kill(kElapsedEnable);
      ShowElapsed = 1;
      break;
    case kKeepInFront:
      KeepInFrontTimer();
      break;
    case kHintPoll:
      HintPollTimer();
      break;
    case kPlayHintPoll:
      PlayHintPollTimer();
      break;
    case kAutoPlayPoll:
      AutoPlayPollTimer();
      break;
    case kWaitSearch:
      WaitSearchTimer();
      break;
    case kStillLook:
      StillLookTimer();
      break;
    default:
      break;
  }
}

void PlayCycle::MonitorTimer() {
  Kill(kMonitor);
  if (BugReportWindowOpen()) {
    bugReportOpen_ = true;
  } else {
    if (bugReportOpen_) {
      // The bug-report command wrote its own text into pane 3; take it back.
      bugReportOpen_ = false;
      ShowCounters();
    }
    if (screen_.IsReady() || screen_.LocateGame()) {
      gameReadIn_ = screen_.gameWindow;
      MonitorStep();
    } else if (!screen_.HasWindow()) {
      SetMonitorStatus(kGameNotFound);
    } else if (ZoomBeingSet()) {
      SetMonitorStatus(kSettingZoom);
    } else if (PageDoesNotFit()) {
      SetMonitorStatus(kPageDoesNotFit);
    } else if (DisplayColorsNotUnderstood) {
      SetMonitorStatus(kColorsNotUnderstood);
    } else if (!screen_.IsReady()) {
      SetMonitorStatus(ZoomResetPending ? "searching for game area" : "Searching for game area");
    }
  }
  Arm(kMonitor, kMonitorPeriod);
}

void PlayCycle::MonitorStep() {
  if (PlayActive == 0) {
    const BoardText text = screen_.ReadScreen();
    UpdateStatistics(text);
    view_.SetBoardText(text);
    if (AlwaysHint && CellsCanRest(text)) {
      view_.SetHint(engine_.Think(text));
    } else if (PlayActive == 1) {
      // Starts the search early; the play step will want its result.
      engine_.Think(text);
    }
  }
  // A page not at one device pixel per page pixel is read all the same; the
  // user sees at which scale, since it costs the reading some time.
  const int percent = PageScale.IsIdentity() ? 100 : ScalePercent(PageScale.scale);
  if (!SearchDone()) {
    SetMonitorStatus(WithPageScale("Thinking...", percent));
  } else if (PlayActive == 1) {
    SetMonitorStatus(unrestingReadings_ >= kUnrestingReadingsToTell
                         ? std::string(kBoardUnreadable)
                         : WithPageScale("Playing...", percent));
  } else {
    SetMonitorStatus(WithPageScale("Monitoring game...", percent));
  }
}

std::string WithPageScale(const std::string& text, int percent) {
  if (percent == 100) return text;
  // Pane 0 holds about 24 characters: the state's first word and the scale.
  return text.substr(0, text.find_first_of(" .")) + " at " + std::to_string(percent) + " %";
}

void PlayCycle::SetMonitorStatus(const std::string& text) {
  if (!stopReason_.empty()) {
    // The reason stays until the game's board is in sight again.
    if (!(screen_.IsReady() && ScreenState == 3)) return;
    stopReason_.clear();
  }
  SetStatus(text);
}

void PlayCycle::StopAutoPlay(const std::string& reason) {
  if (PlayActive != 1 || HintPlayActive != 0) return;
  ToggleAutoPlay();
  stopReason_ = reason;
  SetStatus(reason);
}

void PlayCycle::NoteProgress(const BoardText& text) {
  if (text == progressText_) return;
  progressText_ = text;
  progressTick_ = CurrentDesktop().TickCount();
}

void PlayCycle::ToggleAutoPlay() {
  // Pressed while a hint move is played: that play becomes auto-play, and
  // the hint's own end leaves the flags alone.
  const bool fromHint = PlayActive == 1 && HintPlayActive == 1;
  if (PlayActive == 0 && !screen_.LocateGame() && !GamePageBeingPrepared()) return;
  const bool on = fromHint || PlayActive == 0;
  PlayActive = on ? 1 : 0;
  HintPlayActive = 0;
  Desktop& desktop = CurrentDesktop();
  stopReason_.clear();
  if (on && !fromHint) {
    // Off the AutoPlay button, so the mouse watch does not see the user's click.
    const Point cursor = desktop.CursorPos();
    view_.MoveCursor({cursor.x, cursor.y - 25});
    PlayWindow = screen_.gameWindow;
  }
  if (on) {
    handMoves_ = desktop.UserPointerMoves();
    progressText_.clear();
    progressTick_ = desktop.TickCount();
    ArmStep(500);
    ArmPlayTimeLimit();
    AutoPlayStart = desktop.TickCount();
    Arm(kElapsed, 1000);
    Arm(kKeepInFront, 500);
  } else {
    PlayWindow = 0;
    Kill(kAutoPlay);
    Kill(kStillLook);
    Kill(kPlayTimeLimit);
    Kill(kElapsed);
    Kill(kKeepInFront);
  }
  if (PlayTime < 6 && !AlwaysPlayAgain) AlwaysPlayAgain = true;
  LogAutoPlay(on);
  if (on && !screen_.IsActive()) screen_.Activate();
  view_.ShowPlaying(on);
}

bool PlayCycle::GamePageBeingPrepared() const {
  return ZoomBeingSet() && screen_.HasWindow() && screen_.gameWindow == gameReadIn_;
}

void PlayCycle::ArmPlayTimeLimit() {
  static constexpr std::uint32_t kLimits[] = {3600000,  7200000,  14400000,
                                              28800000, 57600000, 86400000};
  PlayTimeExpired = 0;
  if (PlayTime >= 0 && PlayTime < 6) {
    Arm(kPlayTimeLimit, kLimits[PlayTime]);
  } else if (PlayTime == 6) {
    Kill(kPlayTimeLimit);
  }
}

void PlayCycle::ShowElapsedTime() {
  if (!ShowElapsed) return;
  const std::uint32_t seconds = (CurrentDesktop().TickCount() - AutoPlayStart) / 1000;
  char buffer[16];
  // A time of day: the hours wrap at 24.
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", (seconds / 3600) % 24, (seconds / 60) % 60,
                seconds % 60);
  view_.SetStatusPane(1, buffer);
}

void PlayCycle::AutoPlayTimer() {
  Kill(kAutoPlay);
  if (PlayActive != 1) return;
  // Where the desktop tells the user's own pointer moves from ours (a screen
  // cast's cursor, with no button state), a move is the hand that takes the
  // mouse back, as a held button is elsewhere: no step is played under it.
  if (CurrentDesktop().UserPointerMoves() != handMoves_) {
    ToggleAutoPlay();
    stepInMotion_ = false;
    return;
  }
  if (MoveDone) PlayStep();
  // Only a running auto-play stops here; with it already off a toggle would
  // start it again on a window that came back.
  if (!screen_.HasWindow() && PlayActive == 1) StopAutoPlay(kGameNotFound);

  Desktop& desktop = CurrentDesktop();
  if (!cursorWatchStarted_) {
    cursorWatchStarted_ = true;
    LastCursorMoveTick = desktop.TickCount();
  }
  if (IsPrimaryButtonDown() && PlayActive == 1) {
    const Point cursor = desktop.CursorPos();
    const float dx = static_cast<float>(cursor.x - LastCursorPoint.x);
    const float dy = static_cast<float>(cursor.y - LastCursorPoint.y);
    if (std::sqrt(dx * dx + dy * dy) > kMouseRestRadius) {
      LastCursorPoint = cursor;
      LastCursorMoveTick = desktop.TickCount();
    }
    if (desktop.TickCount() - LastCursorMoveTick >= kMouseHoldMs &&
        !view_.IsAutoPlayButtonAt(cursor)) {
      ToggleAutoPlay();
    }
  } else {
    LastCursorMoveTick = desktop.TickCount();
  }
  if (PlayActive == 1 && HintPlayActive == 0 && desktop.TickCount() - progressTick_ >= WatchdogMs) {
    StopAutoPlay(kNoProgress);
  }
  if (PlayActive == 1) {
    if (stepInMotion_) {
      Arm(kAutoPlay, kStillGap);
    } else {
      ArmStep(StepPeriod());
    }
  }
  stepInMotion_ = false;
}

void PlayCycle::ArmStep(std::uint32_t ms) {
  Arm(kAutoPlay, ms);
  Arm(kStillLook, ms > kStillGap ? ms - kStillGap : 0);
}

void PlayCycle::StillLookTimer() {
  Kill(kStillLook);
  // A look drives the locator as a step's reading does; a page being
  // prepared, or one left by a portal's button, is the step's to find.
  const PrepState prep = PagePrepState();
  bool portal = !lookTaken_;  // nothing read yet: the step looks first
  for (int item = 100; item <= 107 && !portal; ++item) {
    portal = item != 104 && BoardTextAt(lookText_, item) == 'X';
  }
  if (PlayActive != 1 || !screen_.IsReady() || portal ||
      (prep != PrepState::Watching && prep != PrepState::Locked)) {
    return;
  }
  StandsStill(screen_.ReadScreen());
  lookFresh_ = true;
}

bool PlayCycle::StandsStill(const BoardText& text) {
  const bool panel = BoardTextAt(text, 104) == 'X';
  const int score = panel ? screen_.ReadFinalScore() : -1;
  const int tokens = panel ? screen_.ReadTokens() : -1;
  const std::uint32_t now = CurrentDesktop().TickCount();
  // Cells that read the same can still be in motion: a clear's points float
  // over them, a blink passes between the samples.
  if (!panel && ScreenState == 3) {
    picture_.Take(GameSnapshot.get(), screen_.GetAnchor());
  } else {
    picture_.Clear();
  }
  // The panel is found by its own anchor or over the board, whose cells
  // then read or not: on it only its numbers count.
  const bool agree = lookFresh_ && now - lookTick_ >= kStillGap / 2 &&
                     (panel || (SameCells(text, lookText_) && picture_.SameAs(lookPicture_))) &&
                     score == lookScore_ && tokens == lookTokens_;
  // A board or a panel stands only when it agrees with a look taken since
  // the last reading played on (none is taken while the page is prepared);
  // a reading of nothing of the game has nothing to play.
  const bool still = agree || !ShowsGame(text);
  lookText_ = text;
  std::swap(lookPicture_, picture_);
  lookScore_ = score;
  lookTokens_ = tokens;
  lookTick_ = now;
  lookTaken_ = true;
  // A reading in motion is the look the next one is held against.
  lookFresh_ = !still;
  return still;
}

bool PlayCycle::PlayableReading(const BoardText& text) {
  if (CellsCanRest(text)) {
    unrestingReadings_ = 0;
    return true;
  }
  if (++unrestingReadings_ == kUnrestingReadingsToTell) SetStatus(kBoardUnreadable);
  return false;
}

void PlayCycle::PlayStep() {
  const BoardText text = screen_.ReadScreen();
  // Pieces between rows that differ from the last look are a board in
  // motion, read again soon; those that stand are misread or half drawn.
  // Not progress either: the watchdog still ends a wait that never settles.
  if (!StandsStill(text)) {
    stepInMotion_ = true;
    return;
  }
  if (!PlayableReading(text)) return;
  UpdateStatistics(text);
  LearnArrivals(text);
  view_.SetBoardText(text);
  NoteProgress(text);
  if (BoardTextAt(text, 104) == 'X' && (!AlwaysPlayAgain || PlayTimeExpired)) {
    if (PlayTimeExpired) {
      StopAutoPlay(kPlayTimeUp);
    } else {
      ToggleAutoPlay();
    }
    return;
  }
  // After a counted game, a portal page's button would start the next one.
  if (PlayTimeExpired && InGame == 0 &&
      (BoardTextAt(text, 101) == 'X' || BoardTextAt(text, 103) == 'X')) {
    StopAutoPlay(kPlayTimeUp);
    return;
  }
  MoveDone = 0;
  pendingText_ = text;
  const MoveList moves = engine_.Think(text);
  if (!NeedsPoll(moves)) {
    MoveDone = PlayMove(moves);
  } else {
    Arm(kAutoPlayPoll, kPollPeriod);
  }
}

MoveList PlayCycle::SearchMove() const {
  return {SearchResult.from.load(std::memory_order_relaxed),
          SearchResult.to.load(std::memory_order_relaxed)};
}

void PlayCycle::AutoPlayPollTimer() {
  if (!SearchDone()) return;
  Kill(kAutoPlayPoll);
  const MoveList moves = SearchMove();
  // The cells' rectangles as they are now; a board that changed since the
  // search started (a zoom, a page that moved) would make the drag miss.
  const BoardText now = screen_.ReadScreen();
  NoteProgress(now);
  if (moves[0] >= 0 && moves[1] >= 0 && PlayActive == 1 && SameCells(now, pendingText_)) {
    PlayMove(moves);
  }
  MoveDone = 1;
  if (PlayActive == 1) ArmStep(StepPeriod());
}

void PlayCycle::SetStatus(const std::string& text) {
  LogStatus(text);
  view_.SetStatusPane(0, text);
}

std::uint8_t PlayCycle::PlayMove(const MoveList& moves) {
  const bool done = screen_.ExecuteMove(moves);
  if (moves.size() == 2) {
    Engine::MovePlayed();
    playedOn_ = pendingText_;
    playedFrom_ = moves[0];
    playedTo_ = moves[1];
    if (done) ++GameMoveNumber;
    if (done && PlayActive == 1 && HintPlayActive == 0) {
      playedTick_ = CurrentDesktop().TickCount();
      Arm(kWaitSearch, kWaitSearchFirst);
    }
  }
  return done ? 1 : 0;
}

void PlayCycle::WaitSearchTimer() {
  Kill(kWaitSearch);
  if (PlayActive != 1 || HintPlayActive != 0 || !SearchDone() || !screen_.IsReady()) return;
  const BoardText text = screen_.ReadScreen();
  if (!CellsCanRest(text) || SameCells(text, playedOn_)) {
    // Still falling, or not drawn yet: look again while the pause lasts.
    if (CurrentDesktop().TickCount() - playedTick_ + kWaitSearchAgain + kWaitSearchLast <
        StepPeriod()) {
      Arm(kWaitSearch, kWaitSearchAgain);
    }
    return;
  }
  LearnArrivals(text);
  // Only a board to play on: a panel or a page's button is the step's.
  for (int item = 100; item <= 107; ++item) {
    if (BoardTextAt(text, item) == 'X') return;
  }
  engine_.Think(text);
}

void PlayCycle::LearnArrivals(const BoardText& text) {
  if (playedFrom_ < 0 || !CellsCanRest(text) || SameCells(text, playedOn_)) return;
  LearnedArrivals.Observe(playedOn_, playedFrom_, playedTo_, text, GameMoveNumber - 1);
  playedFrom_ = -1;
}

void PlayCycle::ShowHint() {
  if (!screen_.IsReady() || PlayActive != 0 || MoveDone != 1) return;
  stopReason_.clear();
  // No other button's play starts while the board is waited for.
  MoveDone = 0;
  BoardText text;
  const bool standing = ReadStandingBoard(&text);
  MoveDone = 1;
  if (!standing || PlayActive != 0) return;
  view_.SetBoardText(text);
  UpdateStatistics(text);
  const MoveList moves = engine_.Think(text);
  if (!NeedsPoll(moves)) {
    view_.SetHint(moves);
  } else {
    Arm(kHintPoll, kPollPeriod);
  }
}

void PlayCycle::HintPollTimer() {
  if (!SearchDone()) return;
  Kill(kHintPoll);
  const MoveList moves = SearchMove();
  const BoardText text = screen_.ReadScreen();
  if (moves[0] >= 0 && moves[1] >= 0) {
    view_.SetBoardText(text);
    view_.SetHint(moves);
  }
}

void PlayCycle::PlayHint() {
  if (!screen_.IsReady() || PlayActive != 0 || MoveDone != 1) return;
  MoveDone = 0;
  PlayActive = 1;
  HintPlayActive = 1;
  PlayWindow = screen_.gameWindow;
  stopReason_.clear();
  if (!screen_.IsActive()) screen_.Activate();
  // The game comes in front, then the board must stand.
  WaitPumping(500 - kStillGap);
  BoardText text;
  const bool standing = ReadStandingBoard(&text);
  view_.SetBoardText(text);
  if (!standing || !PlayableReading(text)) {
    EndHintPlay();
    MoveDone = 1;
    return;
  }
  UpdateStatistics(text);
  pendingText_ = text;
  const MoveList moves = engine_.Think(text);
  if (!NeedsPoll(moves)) {
    MoveDone = PlayMove(moves);
    EndHintPlay();
  } else {
    Arm(kPlayHintPoll, kPollPeriod);
  }
}

bool PlayCycle::ReadStandingBoard(BoardText* text) {
  lookFresh_ = false;
  *text = screen_.ReadScreen();
  for (std::uint32_t waited = 0; !StandsStill(*text); waited += kStillGap) {
    if (waited >= kStandingWaitMs) return false;
    WaitPumping(kStillGap);
    *text = screen_.ReadScreen();
  }
  return true;
}

void PlayCycle::PlayHintPollTimer() {
  if (!SearchDone()) return;
  Kill(kPlayHintPoll);
  const MoveList moves = SearchMove();
  const BoardText now = screen_.ReadScreen();
  if (moves[0] >= 0 && moves[1] >= 0 && PlayActive == 1 && SameCells(now, pendingText_)) {
    PlayMove(moves);
  }
  EndHintPlay();
  MoveDone = 1;
}

void PlayCycle::EndHintPlay() {
  if (HintPlayActive == 0) return;  // AutoPlay took the play over
  PlayActive = 0;
  HintPlayActive = 0;
  PlayWindow = 0;
}

void PlayCycle::KeepInFrontTimer() {
  Kill(kKeepInFront);
  if (PlayActive != 1) return;
  if (screen_.IsActive()) {
    // Back in front on its own: the next time away gets its whole moment.
    FrontWaitArmed = 0;
  } else if (!IsPrimaryButtonDown()) {
    if (FrontWaitArmed == 0) {
      // Give the user a moment in another window before taking it back.
      FrontWaitArmed = 1;
      Arm(kKeepInFront, 3000);
      return;
    }
    screen_.Activate();
    FrontWaitArmed = 0;
  }
  Arm(kKeepInFront, 500);
}

void PlayCycle::UpdateStatistics(const BoardText& text) {
  if (BoardTextAt(text, 104) == 'X' && InGame == 1) {
    InGame = 0;
    ++GamesPlayed;
    const int tokens = std::max(0, screen_.ReadTokens());
    const int score = std::max(0, screen_.ReadFinalScore());
    HighScore = std::max(HighScore, score);
    TokensTotal += tokens;
    view_.SetStatusPane(2, Format("Games: %d", GamesPlayed));
    // Pane 3 shows the bug report's text while its window is open; the
    // monitor gives it back afterwards.
    if (!bugReportOpen_) view_.SetStatusPane(3, Format("HiScore: %d", HighScore));
    view_.SetStatusPane(4, Format("Tokens: %d", TokensTotal));
    LogGameCounted(GamesPlayed, score, tokens);
    progressTick_ = CurrentDesktop().TickCount();
    if (onGameCounted) onGameCounted(score, tokens);
  } else if (BoardTextAt(text, 104) != 'X' && ScreenState == 3 && screen_.IsActive()) {
    // Only the board itself says a new game is on: a portal page, or a
    // reading that lost the panel for a moment, must not count it again.
    if (InGame == 0) {
      GameMoveNumber = 0;
      playedFrom_ = -1;
    }
    InGame = 1;
  }
}
