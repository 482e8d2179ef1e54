/*
 * Plays a number of games with the whole assistant against the fake browser in virtual time, and
 * reports what the assistant read beside what the game knows. A layout is worked out first, then
 * the scene, the settings and the browser are set up from it, and the callbacks are hooked in
 * before the cycle starts. After that a single predicate, polled by the scene's RunUntil, does all
 * the bookkeeping. Finished games come from the browser and readings from the cycle; they grow as
 * two separate lists and are matched by index.
 */
#include "sim/headless_autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "game/browser/fake_browser.h"
#include "sim/assistant_scene.h"

namespace {

// A game registers a move or a screen change every few seconds; this long
// without one means the assistant is stuck, and a night of auto-play with it.
constexpr std::uint64_t kStallMs = 10 * 60 * 1000;

bool IsPanel(quarro::Screen s) {
  return s == quarro::Screen::PanelA || s == quarro::Screen::PanelB;
}

}  // namespace

// The page is cut to the room left on the monitor. At 175 %, for example, 600 page pixels become
// 1050, but 1080 less the 48 taskbar and the 30 above the window leaves 1002, less the browser's
// frame.
ScaledScene SceneFor(double displayScale, int defaultZoom, int family) {
  ScaledScene scene;
  // Both must be at their defaults: 100 % display with 110 % zoom goes through the layout below.
  // Returning here leaves ourWindowLeft at -1.
  if (displayScale == 1.0 && defaultZoom == 100) return scene;
  if (displayScale > 2.0) {
    scene.monitorWidth = 3840;
    scene.monitorHeight = 2160;
  } else if (displayScale > 1.75) {
    scene.monitorWidth = 2560;
    scene.monitorHeight = 1440;
  }
  scene.ourWindowLeft = scene.monitorWidth - 260;
  quarro::View view;
  view.displayScale = displayScale;
  view.zoomPercent = defaultZoom;
  view.frameTop = quarro::FrameTopOf(static_cast<quarro::BrowserFamily>(family));
  view.sixtieths = static_cast<quarro::BrowserFamily>(family) == quarro::BrowserFamily::Firefox;
  const double s = quarro::PageScale(view);
  const int kTaskbar = scene.taskbarHeight;
  // kLeft and kTop must match the {40, 30} at which RunHeadlessAutoPlay places the browser.
  // kOurWindow is 10 more than the 260 our window's left edge is set in from the right, so that
  // much always stays free between the two windows.
  constexpr int kLeft = 40, kTop = 30, kOurWindow = 270;
  const int side = quarro::DeviceFrameSide(view), top = quarro::DeviceFrameTop(view);
  scene.pageWidth = std::min(static_cast<int>(std::lround(quarro::kPageWidth * s)),
                             scene.monitorWidth - kOurWindow - kLeft - 2 * side);
  scene.pageHeight = std::min(static_cast<int>(std::lround(quarro::kPageHeight * s)),
                              scene.monitorHeight - kTaskbar - kTop - top - side);
  return scene;
}

HeadlessReport RunHeadlessAutoPlay(const HeadlessOptions& options,
                                   const HeadlessCallbacks& callbacks) {
  const auto realStart = std::chrono::steady_clock::now();
  HeadlessReport report;
  const ScaledScene where = SceneFor(options.displayScale, options.defaultZoom, options.family);
  AssistantScene scene(options.seed, {where.monitorWidth, where.monitorHeight},
                       where.ourWindowLeft);
  // Tokens per hour as a user gets them: a search the play waits for costs
  // its time.
  scene.ChargeThinkTime();
  ThinkSpeed = options.thinkSpeed;
  HighScoreMode = options.highScore;
  FakeDesktop& desktop = scene.desktop;
  desktop.SetTaskbarHeight(where.taskbarHeight);
  LookAhead = options.lookAhead;
  quarro::BrowserOptions browserOptions;
  browserOptions.seed = options.seed;
  browserOptions.family = static_cast<quarro::BrowserFamily>(options.family);
  browserOptions.shortGames = options.shortGames;
  browserOptions.arrivals = static_cast<quarro::ArrivalRule>(options.arrivals);
  browserOptions.displayScale = options.displayScale;
  browserOptions.defaultZoom = options.defaultZoom;
  browserOptions.page = {where.pageWidth, where.pageHeight};
  browserOptions.displayColors = options.displayColors;
  browserOptions.anim = static_cast<quarro::AnimSpeed>(options.anim);
  quarro::FakeBrowser& browser = quarro::AddFakeBrowser(desktop, {40, 30}, browserOptions);
  desktop.SetForegroundWindow(browser.Handle());
  GameScreen& screen = scene.screen;
  RecordingPlayView& view = scene.view;
  PlayCycle& cycle = *scene.cycle;
  auto pressAutoPlay = [&] { scene.PressAutoPlay(); };

  std::vector<HeadlessGame> finished;
  std::vector<std::pair<int, int>> readings;
  // Only appended here; emit joins the entry to the game at the same index, so each game must be
  // counted once and in order.
  cycle.onGameCounted = [&](int score, int tokens) { readings.emplace_back(score, tokens); };
  view.onBoard = [&](const BoardText& text) {
    // A reading with nothing on it is no reading (the game was not found).
    if (browser.GetView().screen != quarro::Screen::Board ||
        text.find_first_not_of('.') == std::string::npos) {
      return;
    }
    // Counted before the motion check, so movingReadings is a part of boardReadings, while
    // wrongBoardReadings covers only boards that stood still.
    ++report.boardReadings;
    if (browserOptions.anim != quarro::AnimSpeed::None && browser.CurrentSession().Animating()) {
      ++report.movingReadings;
      return;
    }
    const std::string shown = browser.ExpectedText();
    if (text == shown) return;
    // The count goes up each time, but only the first mismatch leaves its text.
    if (report.wrongBoardReadings++ == 0)
      report.firstWrongReading = "read " + text + " shown " + shown;
  };
  cycle.Start();

  if (!scene.RunUntil([&] { return screen.IsReady(); }, 60000)) {
    report.failure = "the game was not found";
  } else {
    pressAutoPlay();
    if (PlayActive != 1) report.failure = "AutoPlay did not start";
  }

  std::size_t eventsSeen = 0;
  int playAgains = 0;
  std::size_t emitted = 0;
  int lastMoves = -1;
  bool stopPressed = false;
  std::uint64_t lastActivity = desktop.Now();
  int activityMoves = -1, activityGames = -1;
  quarro::Screen activityScreen{};
  // Tells finished games in order, each once. Without all, a game waits for its reading: with two
  // finished and one read, only the first goes out. With all, the rest go out too, their scoreRead
  // and tokensRead still -1 if no reading came.
  auto emit = [&](bool all) {
    const std::size_t upTo = all ? finished.size() : std::min(finished.size(), readings.size());
    for (; emitted < upTo; ++emitted) {
      HeadlessGame& g = finished[emitted];
      if (emitted < readings.size()) {
        g.scoreRead = readings[emitted].first;
        g.tokensRead = readings[emitted].second;
      }
      if (callbacks.onGame) callbacks.onGame(g);
    }
  };
  // Not a pure test: each call takes in the browser's new events, records games and may press the
  // button. It returns true once auto-play is off or has stalled.
  auto done = [&] {
    const auto& events = browser.Events();
    for (; eventsSeen < events.size(); ++eventsSeen) {
      if (events[eventsSeen].kind == quarro::BrowserEvent::Kind::PlayAgain) ++playAgains;
      if (events[eventsSeen].kind == quarro::BrowserEvent::Kind::IllegalMove) {
        ++report.illegalMoves;
      }
    }
    const quarro::Game& game = browser.GetGame();
    // Records each end panel once, however often it is polled. At the first panel 0 == 0 adds game
    // 1; then 1 != 0 holds until a PlayAgain event makes it 1 == 1 for the next game. The events
    // must therefore be counted above first.
    if (game.Over() && IsPanel(browser.GetView().screen) &&
        static_cast<int>(finished.size()) == playAgains) {
      HeadlessGame g;
      g.number = playAgains + 1;
      g.score = game.Score();
      g.tokens = game.Tokens();
      g.moves = game.MovesPlayed();
      g.kind6Bonuses = game.SpecialGroups();
      finished.push_back(g);
      // As a user who wants no more games: the cycle stops at this panel.
      if (g.number >= options.games) AlwaysPlayAgain = false;
    }
    emit(false);
    const int finishedCount = static_cast<int>(finished.size());
    if (callbacks.onProgress && game.MovesPlayed() != lastMoves) {
      lastMoves = game.MovesPlayed();
      callbacks.onProgress(finishedCount, lastMoves);
    }
    // The -1 start values make the first call count as activity. While auto-play is off the stall
    // clock is kept at zero as well.
    if (game.MovesPlayed() != activityMoves || playAgains != activityGames ||
        browser.GetView().screen != activityScreen || PlayActive != 1) {
      activityMoves = game.MovesPlayed();
      activityGames = playAgains;
      activityScreen = browser.GetView().screen;
      lastActivity = desktop.Now();
    } else if (desktop.Now() - lastActivity >= kStallMs) {
      report.failure =
          "game " + std::to_string(playAgains + 1) + " stalled at move " +
          std::to_string(game.MovesPlayed()) +
          ": no move and no screen change for 10 minutes; last board read: " + view.board;
      return true;
    }
    // The panel was read before play-again went off and a new game began:
    // the user stops it by hand.
    if (finishedCount >= options.games && playAgains >= options.games && PlayActive == 1 &&
        !stopPressed) {
      // The button is a toggle, so a second press would switch auto-play on again.
      stopPressed = true;
      pressAutoPlay();
    }
    return PlayActive == 0;
  };
  if (report.failure.empty()) {
    // Games end by themselves within minutes; hours mean the cycle is stuck.
    const std::uint64_t limit = std::uint64_t{4} * 3600000 * options.games;
    // False means the time ran out; a stall also ends the wait with true, so its message is
    // checked before the number of games.
    if (!scene.RunUntil(done, limit)) {
      report.failure = "auto-play did not stop in time";
    } else if (!report.failure.empty()) {
      // stalled: already said
    } else if (static_cast<int>(finished.size()) < options.games) {
      report.failure = "auto-play stopped after " + std::to_string(finished.size()) + " games";
    }
  }
  // Must come before report.games is copied, as it writes the late readings into finished.
  emit(true);
  for (const std::string& line : browser.CurrentSession().Log()) {
    report.playedInMotion += line.starts_with("busy ");
  }
  report.games = finished;
  report.counted = GamesPlayed;
  report.virtualMs = desktop.Now();
  report.thinkChargedMs = scene.ThinkChargedMs();
  report.searchMicros = scene.SearchMicros();
  report.realSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
  return report;
}
