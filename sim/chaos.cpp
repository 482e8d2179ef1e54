/*
 * Runs auto-play against a fake browser in virtual time while random disturbances strike, and
 * tallies how play recovers and which checks fail. ChaosRun gives Step to the scene's RunUntil as
 * the end condition, so the checks and the simulated user act whenever the loop asks whether it is
 * done. Step first reads what is new in the input, log and event lists, then moves the current
 * disturbance on: Begin starts it, endAction_ finishes it, and Settle books the outcome and sets
 * the time of the next. OnCounted arrives from the play cycle, outside that order. Results gather
 * in report_, which FinishReport completes after the loop.
 */
#include "sim/chaos.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>

#include "game/browser/fake_browser.h"
#include "sim/assistant_scene.h"

namespace {

using quarro::BrowserFamily;
using quarro::FakeBrowser;
using quarro::Screen;

// Serves three times: as the limit without progress, as the limit for a failed restart, and as the
// extra time Run allows past the planned end.
constexpr std::uint64_t kStallMs = 10 * 60 * 1000;
// A person takes this long to notice that auto-play stopped and press it again.
constexpr std::uint64_t kUserReactionMs = 5000;
constexpr int kOemPlus = 0xBB;
constexpr int kOemMinus = 0xBD;
// Lies left of the main monitor, so a window moved there has negative x coordinates.
constexpr Rect kSecondMonitor{-1600, 0, 0, 1200};

// The values index kKindNames and report_.kinds, and Begin draws from 0 to kKindCount - 1. A new
// kind goes before kKindCount and needs its name at the same position: a missing last name would
// be a null pointer, which std::string cannot be built from.
enum Kind {
  kResizeBigger,
  kResizeSmaller,
  kMaximize,
  kZoomIn,
  kZoomOut,
  kMinimize,
  kCover,
  kOtherFront,
  kMove,
  kMoveToSecondMonitor,
  kCloseAndRestart,
  kLobby,
  kMouseHold,
  kAutoPlayTwice,
  kPlayHintDuringAutoPlay,
  kAutoPlayDuringPlayHint,
  kKindCount
};

constexpr const char* kKindNames[kKindCount] = {
    "resize-bigger", "resize-smaller", "maximize",      "zoom-in",
    "zoom-out",      "minimize",       "cover",         "other-window-front",
    "move",          "move-monitor-2", "close-restart", "lobby",
    "mouse-hold",    "autoplay-twice", "play-hint",     "autoplay-during-hint"};

bool IsPanel(Screen s) { return s == Screen::PanelA || s == Screen::PanelB; }

// Pairs the game's own numbers with what the assistant read from the panel. The entry is made when
// the panel is seen; the read values are filled in by the first count.
struct FinishedGame {
  int browser = 0;  // which browser window, in the order they were opened
  HeadlessGame game;
  bool counted = false;
  // Something happened to the window while its panel was up, so the
  // assistant may fairly have missed it.
  bool disturbed = false;
};

// Lambdas handed to the play cycle and the desktop hold this, so the object must stay where it was
// built.
class ChaosRun {
 public:
  // The random numbers, the first browser family and the games' seeds all come from options.seed.
  ChaosRun(const ChaosOptions& options, const HeadlessCallbacks& callbacks)
      : options_(options),
        callbacks_(callbacks),
        where_(SceneFor(options.displayScale, options.defaultZoom)),
        scene_(options.seed, {where_.monitorWidth, where_.monitorHeight}, where_.ourWindowLeft),
        random_(options.seed) {
    // Building scene_ puts the settings back to their defaults, so the options can be written only
    // here, after it.
    ThinkSpeed = options.thinkSpeed;
    HighScoreMode = options.highScore;
    for (int k = 0; k < kKindCount; ++k) report_.kinds.push_back({kKindNames[k]});
    desktop().AddMonitor(kSecondMonitor);
    desktop().SetTaskbarHeight(where_.taskbarHeight);
    // Seed 5 gives family 2; the closes that follow then go on to 0 and 1.
    family_ = static_cast<int>(options.seed % 3);
    nextSeed_ = options.seed;
    OpenBrowser();
    scene_.cycle->onGameCounted = [this](int score, int tokens) { OnCounted(score, tokens); };
  }

  // Step holds the run open past end while a second half is pending, which is at most 60 seconds
  // away, so a limit of end + kStallMs leaves room for it.
  ChaosReport Run() {
    const auto realStart = std::chrono::steady_clock::now();
    scene_.cycle->Start();
    const std::uint64_t end = static_cast<std::uint64_t>(options_.hours * 3600000.0);
    lastProgress_ = desktop().Now();
    nextDisturbance_ = desktop().Now() + 20000;
    scene_.RunUntil([&] { return Step(end); }, end + kStallMs);
    FinishReport();
    report_.virtualMs = desktop().Now();
    report_.realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    return report_;
  }

 private:
  FakeDesktop& desktop() { return scene_.desktop; }
  // browser_ still points at the closed window between a close and the next OpenBrowser, so a null
  // test alone is not enough.
  bool BrowserAlive() const { return browser_ != nullptr && browser_->IsAlive(); }
  // Both bounds can be drawn. The draws share one generator, so an added or removed draw changes
  // everything random after it for the same seed.
  std::uint64_t Random(std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(random_);
  }

  // Counts every fault but words only the first. One found at 83500 ms during a cover ends in "(at
  // 83 s, cover)".
  void Fault(int& counter, const std::string& what) {
    ++counter;
    if (report_.firstFault.empty()) {
      report_.firstFault = what + " (at " + std::to_string(desktop().Now() / 1000) + " s, " +
                           (current_ >= 0 ? kKindNames[current_] : "no disturbance") + ")";
    }
  }

  void OpenBrowser() {
    quarro::BrowserOptions o;
    o.family = static_cast<BrowserFamily>(family_);
    o.seed = nextSeed_;
    o.shortGames = true;
    o.displayScale = options_.displayScale;
    o.defaultZoom = options_.defaultZoom;
    o.anim = static_cast<quarro::AnimSpeed>(options_.anim);
    // Each family's own profile keeps the zoom the user gave the game.
    o.profile = &profiles_[family_];
    const ScaledScene page = SceneFor(options_.displayScale, options_.defaultZoom, family_);
    o.page = {page.pageWidth, page.pageHeight};
    nextSeed_ += 1000;  // each window's games differ from the last one's
    browser_ = &quarro::AddFakeBrowser(desktop(), {40, 30}, o);
    desktop().SetForegroundWindow(browser_->Handle());
    ++browserSerial_;
    // These two positions belong to the window's own lists and restart with it. inputsSeen_ must
    // not, because it walks the desktop's log, which spans the whole run.
    eventsSeen_ = 0;
    logSeen_ = 0;
    recordedCurrent_ = false;
    // Starting from the new window's screen keeps the opening itself from passing as a screen
    // change.
    lastScreen_ = browser_->GetView().screen;
  }

  // --- what the game did ---

  void ObserveGame() {
    // Records a finished game once, when it is over and its panel is up. recordedCurrent_ blocks
    // further entries while the panel stays, and a game under way clears it.
    if (!BrowserAlive()) return;
    const quarro::Game& game = browser_->GetGame();
    if (!game.Over()) {
      recordedCurrent_ = false;
    } else if (IsPanel(browser_->GetView().screen) && !recordedCurrent_) {
      recordedCurrent_ = true;
      FinishedGame f;
      f.browser = browserSerial_;
      f.game.number = static_cast<int>(finished_.size()) + 1;
      f.game.score = game.Score();
      f.game.tokens = game.Tokens();
      f.game.moves = game.MovesPlayed();
      finished_.push_back(f);
      ++report_.gamesPerFamily[family_];
      lastProgress_ = desktop().Now();
    }
  }

  void OnCounted(int score, int tokens) {
    // The count can come before the next Step has seen the panel. Without this look,
    // finished_.back() would still be the previous game and the count would be taken for a double
    // one.
    ObserveGame();
    // The serial ties the last finished game to this window, so a game from a closed browser
    // cannot stand in for one here.
    const bool onPanel = BrowserAlive() && IsPanel(browser_->GetView().screen) &&
                         browser_->GetGame().Over() && !finished_.empty() &&
                         finished_.back().browser == browserSerial_;
    if (!onPanel) {
      Fault(report_.wrongReadings, "a game was counted with no end panel on the screen");
      return;
    }
    FinishedGame& f = finished_.back();
    if (f.counted) {
      Fault(report_.doubleCounts, "game " + std::to_string(f.game.number) + " counted again");
      return;
    }
    // Set before the numbers are compared: a misread game is a wrong reading, not also an
    // uncounted one.
    f.counted = true;
    f.game.scoreRead = score;
    f.game.tokensRead = tokens;
    if (score != f.game.score || tokens != f.game.tokens) {
      Fault(report_.wrongReadings, "game " + std::to_string(f.game.number) + " read as score " +
                                       std::to_string(score) + " tokens " + std::to_string(tokens) +
                                       ", the game says " + std::to_string(f.game.score) + " and " +
                                       std::to_string(f.game.tokens));
    }
    if (callbacks_.onGame) callbacks_.onGame(f.game);
    lastProgress_ = desktop().Now();
  }

  // Events of the game window since the last look: true when the game took a
  // drag or a click of ours; a screen change is noted in screenChanged.
  bool ReadGameEvents(bool* screenChanged) {
    *screenChanged = false;
    if (!BrowserAlive()) return false;
    bool progressed = false;
    const auto& log = browser_->Log();
    // The position is kept between calls, so each entry is judged once.
    for (; logSeen_ < log.size(); ++logSeen_) {
      if (log[logSeen_].starts_with("busy ")) {
        Fault(report_.playedInMotion, "a drag was pressed while a move played out");
      }
    }
    const auto& events = browser_->Events();
    for (; eventsSeen_ < events.size(); ++eventsSeen_) {
      using K = quarro::BrowserEvent::Kind;
      switch (events[eventsSeen_].kind) {
        case K::Move:
          progressed = true;
          ++movesInGame_;
          break;
        case K::IllegalMove:
          // Not progress: if the game does nothing but refuse drags, the stall clock runs on.
          Fault(report_.refused, "the game refused a drag");
          break;
        case K::PlayAgain:
        case K::Continue:
        case K::Resume:
          progressed = true;
          movesInGame_ = 0;
          break;
        default:
          break;
      }
    }
    // Compares only with the screen at the last look, so a change there and back in between goes
    // unnoticed.
    const Screen screen = browser_->GetView().screen;
    if (screen != lastScreen_) {
      lastScreen_ = screen;
      *screenChanged = true;
    }
    return progressed;
  }

  // Every press, release and key we sent landed on the game's window.
  void CheckInputs() {
    // Foreground and window under the point are looked up now, not when the input was sent. That
    // is why Step calls this first, before a second half or a new disturbance moves windows.
    const auto& log = desktop().InputLog();
    for (; inputsSeen_ < log.size(); ++inputsSeen_) {
      const InputRecord& r = log[inputsSeen_];
      if (r.input.kind == Input::Kind::Keyboard) {
        if (!BrowserAlive() || desktop().ForegroundWindow() != browser_->Handle()) {
          Fault(report_.outsideInputs, "a key went to a window that is not the game");
        }
        continue;
      }
      const std::uint32_t buttons = mouse_flags::LeftDown | mouse_flags::LeftUp |
                                    mouse_flags::RightDown | mouse_flags::RightUp;
      // Plain cursor moves may pass over other windows; only presses and releases are judged.
      if ((r.input.mouse.flags & buttons) == 0) continue;
      const WindowHandle under = desktop().WindowFromPoint(r.cursorAfter);
      // The point may hit a child window of the browser, so its top-level ancestor is compared.
      if (!BrowserAlive() || TopLevelAncestor(under) != browser_->Handle()) {
        Fault(report_.outsideInputs, "a click landed outside the game's window");
      }
    }
  }

  // The AutoPlay button's look, the flags and the timers tell one story.
  void CheckAgreement() {
    // PlayActive is also 1 during a hinted play, which HintPlayActive tells apart. Since Step asks
    // every time, a disagreement that lasts adds one fault per Step.
    const bool autoPlay = PlayActive == 1 && HintPlayActive == 0;
    const bool look = !scene_.view.looks.empty() && scene_.view.looks.back();
    const bool keepInFront = desktop().HasTimer(timer_ids::kKeepInFront);
    if (look != autoPlay || keepInFront != autoPlay) {
      Fault(report_.disagreements, std::string("the AutoPlay button shows ") +
                                       (look ? "Stop" : "AutoPlay") + " while auto-play is " +
                                       (autoPlay ? "on" : "off"));
    }
  }

  // --- the person at the computer ---

  void Begin(int kind) {
    // From here until Settle, current_ names the disturbance to which stops, resumes and the first
    // fault are put down.
    current_ = kind;
    ++report_.kinds[kind].count;
    startedAt_ = desktop().Now();
    settledAt_ = 0;
    endAction_ = nullptr;
    const std::uint64_t now = desktop().Now();
    // Plans the second half at a random time from now. A kind that does not call this is complete
    // at once and can be settled by the next progress.
    auto later = [&](std::uint64_t low, std::uint64_t high, std::function<void()> action) {
      endAt_ = now + Random(low, high);
      endAction_ = std::move(action);
    };
    if (BrowserAlive() && IsPanel(browser_->GetView().screen) && !finished_.empty()) {
      finished_.back().disturbed = true;
    }
    // Taken before the window changes, so that the maximize case can put this exact rectangle
    // back.
    Rect r = BrowserAlive() ? browser_->ScreenRect() : Rect{};
    switch (kind) {
      case kResizeBigger:
        browser_->Resize(r.Width() + static_cast<int>(Random(40, 400)),
                         r.Height() + static_cast<int>(Random(20, 150)));
        break;
      case kResizeSmaller:
        // The floor holds whatever is drawn: a width of 700 less 400 would be 300 and becomes 460.
        browser_->Resize(std::max(460, r.Width() - static_cast<int>(Random(100, 420))),
                         std::max(410, r.Height() - static_cast<int>(Random(60, 250))));
        break;
      case kMaximize:
        // Overhangs the screen by 8 pixels at the left, top and right, as maximized windows do on
        // Windows. On a 1920 by 1080 monitor it runs from -8, -8 to 1928, 1048.
        browser_->SetPlacedRect({-8, -8, where_.monitorWidth + 8, where_.monitorHeight - 32});
        later(10000, 60000, [this, r] {
          if (BrowserAlive()) browser_->SetPlacedRect(r);
        });
        break;
      case kZoomIn:
      case kZoomOut:
        // Keys go to the foreground window, so the game has to be in front before Ctrl is pressed.
        desktop().SetForegroundWindow(browser_->Handle());
        desktop().UserKey(virtual_keys::Control, true);
        desktop().UserKey(kind == kZoomIn ? kOemPlus : kOemMinus, true);
        desktop().UserKey(kind == kZoomIn ? kOemPlus : kOemMinus, false);
        desktop().UserKey(virtual_keys::Control, false);
        break;
      case kMinimize:
        browser_->SetMinimized(true);
        later(3000, 30000, [this] { BringBack(); });
        break;
      case kCover: {
        // Reaches 20 pixels past the game at the left, top and right and ends level with its
        // bottom, so the whole window is hidden.
        FakeWindow& cover = desktop().AddWindow(
            {"Notepad", "notes.txt - Notepad", {r.left - 20, r.top - 20, r.right + 20, r.bottom}});
        desktop().SetForegroundWindow(cover.Handle());
        later(3000, 30000, [this, &cover] {
          desktop().DestroyWindow(cover);
          BringBack();
        });
        break;
      }
      case kOtherFront: {
        const int x = static_cast<int>(Random(0, 1200)), y = static_cast<int>(Random(0, 500));
        FakeWindow& other =
            desktop().AddWindow({"Notepad", "todo.txt - Notepad", {x, y, x + 620, y + 460}});
        desktop().SetForegroundWindow(other.Handle());
        // Unlike after a cover, the user does not bring the game forward here, neither during the
        // disturbance nor when the other window goes.
        later(20000, 40000, [this, &other] { desktop().DestroyWindow(other); });
        break;
      }
      case kMove: {
        const int x = static_cast<int>(Random(0, 400)), y = static_cast<int>(Random(0, 200));
        browser_->SetPlacedRect({x, y, x + r.Width(), y + r.Height()});
        break;
      }
      case kMoveToSecondMonitor: {
        // Gives -1600 to -1200, which puts the window's left edge on the second monitor.
        const int x = kSecondMonitor.left + static_cast<int>(Random(0, 400));
        const int y = static_cast<int>(Random(0, 200));
        browser_->SetPlacedRect({x, y, x + r.Width(), y + r.Height()});
        later(20000, 60000, [this] {
          if (!BrowserAlive()) return;
          // Only the position is restored; the size is read afresh, as it may have changed since
          // the move.
          const Rect now = browser_->ScreenRect();
          browser_->SetPlacedRect({40, 30, 40 + now.Width(), 30 + now.Height()});
        });
        break;
      }
      case kCloseAndRestart:
        desktop().DestroyWindow(*browser_);
        // The family changes while no browser is alive, so ObserveGame cannot put a game down to
        // the wrong one.
        family_ = (family_ + 1) % 3;
        later(2000, 10000, [this] { OpenBrowser(); });
        break;
      case kLobby:
        browser_->Show(Screen::Lobby);
        break;
      case kMouseHold:
        // On our own window, away from its AutoPlay button: the user takes
        // the mouse back.
        desktop().UserMoveCursor({1310, 120});
        desktop().UserButton(virtual_keys::LeftButton, true);
        later(4000, 4000, [this] { desktop().UserButton(virtual_keys::LeftButton, false); });
        break;
      case kAutoPlayTwice:
        scene_.PressAutoPlay();
        // Comes well inside kUserReactionMs, so the run's own restart cannot get between the two
        // presses.
        later(150, 400, [this] { scene_.PressAutoPlay(); });
        break;
      case kPlayHintDuringAutoPlay:
        // The button is disabled while auto-play runs; the command may still
        // arrive, from a keyboard accelerator say.
        scene_.cycle->PlayHint();
        break;
      case kAutoPlayDuringPlayHint:
        // Auto-play is stopped first so that the hint starts from rest. The second press is
        // posted, not made here, because a direct one would be over before PlayHint begins.
        if (PlayActive == 1) scene_.PressAutoPlay();
        desktop().Post([this] { scene_.PressAutoPlay(); });
        scene_.cycle->PlayHint();
        break;
      default:
        break;
    }
  }

  // The user brings the game window back in front.
  void BringBack() {
    if (!BrowserAlive()) return;
    browser_->SetMinimized(false);
    desktop().BringToFront(*browser_);
    desktop().SetForegroundWindow(browser_->Handle());
  }

  // The user's remedies before pressing AutoPlay again.
  void Remedy() {
    // Step calls this again and again until AutoPlay can be pressed, so each remedy first checks
    // that it is still needed.
    if (!BrowserAlive()) return;
    if (browser_->GetView().screen == Screen::Lobby) {
      // The lobby's game tile takes the user back to the game.
      const FakeWindow* page = browser_->PageArea();
      const Rect p = page != nullptr ? page->ScreenRect() : browser_->ScreenRect();
      const auto& t = quarro::kLobbyTile;
      // The tile is given in coordinates that include kPageOrigin. Its centre less that origin is
      // the offset inside the page area, which is added to the area's corner on the screen.
      const Point tile{p.left + (t.left + t.right) / 2 - quarro::kPageOrigin.x,
                       p.top + (t.top + t.bottom) / 2 - quarro::kPageOrigin.y};
      desktop().UserMoveCursor(tile);
      desktop().UserButton(virtual_keys::LeftButton, true);
      desktop().UserButton(virtual_keys::LeftButton, false);
    }
    if (browser_->Minimized()) BringBack();
  }

  // Closes the current disturbance and plans the next for 10 to 60 seconds later. With resumed
  // false no time is booked; the stop itself was tallied in Step.
  void Settle(bool resumed) {
    if (current_ < 0) return;
    ChaosKind& k = report_.kinds[current_];
    // Recovery is timed from the second half when there was one. A cover put up at 100 s, taken
    // away at 112 s and followed by a move at 115 s counts as 3 s, not 15.
    const std::uint64_t from = settledAt_ != 0 ? settledAt_ : startedAt_;
    const std::uint64_t took = desktop().Now() - from;
    if (resumed) {
      ++k.resumed;
      k.resumeTotalMs += took;
      k.resumeMaxMs = std::max(k.resumeMaxMs, took);
    }
    current_ = -1;
    nextDisturbance_ = desktop().Now() + Random(10000, 60000);
  }

  // Returning true ends the run. The checks come before the user's actions, so they judge what the
  // assistant did and not what this Step is about to change.
  bool Step(std::uint64_t end) {
    const std::uint64_t now = desktop().Now();
    CheckInputs();
    ObserveGame();
    bool screenChanged = false;
    const bool progressed = ReadGameEvents(&screenChanged);
    // A mere screen change resets the stall clock, but it does not settle a disturbance; that
    // takes a move or a button the game accepted.
    if (progressed || screenChanged) lastProgress_ = now;
    CheckAgreement();
    if (callbacks_.onProgress && progressed) {
      callbacks_.onProgress(static_cast<int>(finished_.size()), movesInGame_);
    }

    // A disturbance with a second half (restore, uncover, release...).
    if (endAction_ && now >= endAt_) {
      // Taken out and cleared before the call, since a moved-from std::function may hold anything
      // and a non-empty endAction_ means a second half is still due.
      auto action = std::move(endAction_);
      endAction_ = nullptr;
      action();
      settledAt_ = desktop().Now();
      if (BrowserAlive() && IsPanel(browser_->GetView().screen) && !finished_.empty()) {
        finished_.back().disturbed = true;
      }
    }

    // Read after the second half, which may just have pressed AutoPlay.
    const bool autoPlay = PlayActive == 1 && HintPlayActive == 0;
    if (autoPlay && wasPlaying_ == false) {
      wasPlaying_ = true;
    } else if (!autoPlay && PlayActive == 0 && wasPlaying_) {
      // A stop is noted once, on the change from playing to PlayActive 0. Passing from auto-play
      // into a hinted play is not a stop by itself.
      wasPlaying_ = false;
      stoppedAt_ = now;
      if (current_ >= 0) {
        ChaosKind& k = report_.kinds[current_];
        // A stated reason comes first, even for kinds where the user stops play; without one, only
        // those kinds or userStop_ excuse the stop.
        if (!scene_.cycle->StopReason().empty()) {
          ++k.stopped;
          ++k.reasons[scene_.cycle->StopReason()];
        } else if (userStop_ || current_ == kMouseHold || current_ == kAutoPlayTwice ||
                   current_ == kAutoPlayDuringPlayHint) {
          ++k.userStopped;
        } else {
          Fault(report_.silentStops, "auto-play went off without saying why");
        }
      } else if (scene_.cycle->StopReason().empty() && !userStop_) {
        Fault(report_.silentStops, "auto-play went off without saying why");
      }
      userStop_ = false;
    }

    // Waits for the second half, so a move made before the window is restored does not end the
    // disturbance early.
    if (autoPlay && current_ >= 0 && !endAction_ && progressed) Settle(true);

    if (autoPlay && now - lastProgress_ >= kStallMs) {
      Fault(report_.silentStalls, "auto-play on, no progress for 10 minutes");
      // The user comes back, stops it and starts it again, so the run goes on.
      userStop_ = true;
      scene_.PressAutoPlay();
      lastProgress_ = now;
      if (current_ >= 0) Settle(false);
    }

    // Stopped: the user notices, puts things right and presses AutoPlay.
    if (PlayActive == 0 && !endAction_ && now - stoppedAt_ >= kUserReactionMs &&
        now - lastPress_ >= kUserReactionMs) {
      // stoppedAt_ and lastPress_ begin at 0, so if play is off after Start, the first press of
      // the run comes from here too.
      Remedy();
      if (current_ >= 0 && !scene_.cycle->StopReason().empty()) Settle(false);
      if (current_ >= 0 && (current_ == kMouseHold || current_ == kAutoPlayTwice ||
                            current_ == kAutoPlayDuringPlayHint)) {
        Settle(false);
      }
      // While the game screen is not ready nothing is pressed and lastPress_ stays, so the next
      // Step tries again without another 5 seconds' wait.
      if (BrowserAlive() && scene_.screen.IsReady()) {
        lastPress_ = now;
        scene_.PressAutoPlay();
        // The time spent stopped must not count as a stall, which the old value would report at
        // once.
        if (PlayActive == 1) lastProgress_ = now;
      }
      // lastRefusal_ spaces these faults, so a lasting failure adds one in 10 minutes and not one
      // per Step.
      if (PlayActive == 0 && now - stoppedAt_ >= kStallMs && now - lastRefusal_ >= kStallMs) {
        // The game is back in sight, yet AutoPlay will not start.
        lastRefusal_ = now;
        Fault(report_.silentStalls, "AutoPlay could not be started again for 10 minutes");
      }
    }

    if (now >= end) {
      // A pending second half runs first, so the run does not end with the button held down or the
      // window covered.
      return !endAction_;
    }
    // Disturbances come one at a time and only during auto-play with the window up, so each
    // outcome belongs to a single cause.
    if (current_ < 0 && now >= nextDisturbance_ && autoPlay && BrowserAlive() &&
        !browser_->Minimized()) {
      Begin(static_cast<int>(Random(0, kKindCount - 1)));
    }
    return false;
  }

  void FinishReport() {
    for (const FinishedGame& f : finished_) {
      report_.games.push_back(f.game);
      // The last game is excused because the run may end before the assistant has counted it.
      // Addresses are compared, so the loop must go by reference.
      if (!f.counted && !f.disturbed && &f != &finished_.back()) {
        Fault(report_.uncounted, "game " + std::to_string(f.game.number) + " was never counted");
      }
    }
    report_.counted = GamesPlayed;
  }

  ChaosOptions options_;
  HeadlessCallbacks callbacks_;
  // Must stay ahead of scene_: members are built in the order of declaration, and the scene's
  // monitor size comes from here.
  ScaledScene where_;
  AssistantScene scene_;
  quarro::BrowserProfile profiles_[3];
  std::mt19937_64 random_;
  ChaosReport report_;
  FakeBrowser* browser_ = nullptr;
  int browserSerial_ = 0;
  int family_ = 0;
  std::uint64_t nextSeed_ = 1;
  std::size_t eventsSeen_ = 0;
  std::size_t logSeen_ = 0;
  std::size_t inputsSeen_ = 0;
  bool recordedCurrent_ = false;
  Screen lastScreen_ = Screen::Board;
  int movesInGame_ = 0;
  std::vector<FinishedGame> finished_;

  int current_ = -1;  // the disturbance being taken, or -1
  std::uint64_t startedAt_ = 0;
  std::uint64_t settledAt_ = 0;  // its second half, when it has one
  std::uint64_t endAt_ = 0;
  std::function<void()> endAction_;
  std::uint64_t nextDisturbance_ = 0;
  std::uint64_t lastProgress_ = 0;
  bool wasPlaying_ = false;
  bool userStop_ = false;
  std::uint64_t lastRefusal_ = 0;  // the run itself pressed Stop
  std::uint64_t stoppedAt_ = 0;
  std::uint64_t lastPress_ = 0;
};

}  // namespace

// Building the scene resets process-wide settings and state, so runs must not overlap and the
// caller's own settings are lost.
ChaosReport RunChaos(const ChaosOptions& options, const HeadlessCallbacks& callbacks) {
  ChaosRun run(options, callbacks);
  return run.Run();
}
