#include "app/headless_autoplay.h"

#include <chrono>
#include <cstdlib>

#include "app/play_cycle.h"
#include "app/recording_play_view.h"
#include "game/browser/fake_browser.h"
#include "platform/fake/fake_desktop.h"
#include "settings/settings.h"

namespace {

using std::chrono::seconds;

// A game registers a move or a screen change every few seconds; this long
// without one means the assistant is stuck, and a night of auto-play with it.
constexpr std::uint64_t kStallMs = 10 * 60 * 1000;

bool IsPanel(quarro::Screen s) {
  return s == quarro::Screen::PanelA || s == quarro::Screen::PanelB;
}

void SettleSearch() {
  // The search ends by itself; an abort is the way out that still leaves a
  // consistent state if it ever does not.
  while (!WaitForSearch(seconds(60))) SearchAbort.store(1);
}

void ResetEverything() {
  SettleSearch();
  ResetSearchState();
  ResetGameScreenState();
  ResetSettingsToDefaults();
  ResetPlayCycleState();
}

}  // namespace

HeadlessReport RunHeadlessAutoPlay(const HeadlessOptions& options,
                                   const HeadlessCallbacks& callbacks) {
  const auto realStart = std::chrono::steady_clock::now();
  HeadlessReport report;
  ResetEverything();
  ThinkSpeed = options.thinkSpeed;
  HighScoreMode = options.highScore;
  LookAhead = options.lookAhead;
  // The executor's click points are random; the seed makes the run repeatable.
  std::srand(static_cast<unsigned>(options.seed));

  FakeDesktop desktop({1920, 1080});
  quarro::BrowserOptions browserOptions;
  browserOptions.seed = options.seed;
  quarro::FakeBrowser& browser = quarro::AddFakeBrowser(desktop, {40, 30}, browserOptions);

  // Our window, beside the game so it never covers the board.
  FakeWindow& mainWindow =
      desktop.AddWindow({"#32770", "Quarro Mimbo 4.3 - Pogo version", {1300, 100, 1544, 480}});
  mainWindow.SetTopmost(true);
  PlayCycle* cyclePtr = nullptr;
  FakeButtonWindow& autoPlay = desktop.AddChild<FakeButtonWindow>(
      mainWindow, {"Button", "AutoPlay", {122, 300, 198, 324}}, [&cyclePtr] {
        if (cyclePtr != nullptr) cyclePtr->ToggleAutoPlay();
      });
  desktop.SetForegroundWindow(browser.Handle());

  GameScreen screen(mainWindow.Handle());
  Engine engine;
  RecordingPlayView view(desktop);
  view.autoPlayButton = autoPlay.Handle();
  PlayCycle cycle(screen, engine, view);
  cyclePtr = &cycle;

  std::vector<HeadlessGame> finished;
  std::vector<std::pair<int, int>> readings;
  cycle.onGameCounted = [&](int score, int tokens) { readings.emplace_back(score, tokens); };
  cycle.Start();

  auto pressAutoPlay = [&] {
    Rect r;
    desktop.WindowRect(autoPlay.Handle(), &r);
    desktop.UserMoveCursor({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    desktop.UserButton(virtual_keys::LeftButton, true);
    desktop.UserButton(virtual_keys::LeftButton, false);
  };

  if (!desktop.RunUntil([&] { return screen.IsReady(); }, 60000)) {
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
  auto done = [&] {
    // Searches take real time; waiting here makes them instant in virtual
    // time, so a run does not depend on the machine's speed.
    if (SearchRunning.load(std::memory_order_acquire)) SettleSearch();
    const auto& events = browser.Events();
    for (; eventsSeen < events.size(); ++eventsSeen) {
      if (events[eventsSeen].kind == quarro::BrowserEvent::Kind::PlayAgain) ++playAgains;
      if (events[eventsSeen].kind == quarro::BrowserEvent::Kind::IllegalMove) {
        ++report.illegalMoves;
      }
    }
    const quarro::Game& game = browser.GetGame();
    if (game.Over() && IsPanel(browser.GetView().screen) &&
        static_cast<int>(finished.size()) == playAgains) {
      HeadlessGame g;
      g.number = playAgains + 1;
      g.score = game.Score();
      g.tokens = game.Tokens();
      g.moves = game.MovesPlayed();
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
      stopPressed = true;
      pressAutoPlay();
    }
    return PlayActive == 0;
  };
  if (report.failure.empty()) {
    // Games end by themselves within minutes; hours mean the cycle is stuck.
    const std::uint64_t limit = std::uint64_t{4} * 3600000 * options.games;
    if (!desktop.RunUntil(done, limit)) {
      report.failure = "auto-play did not stop in time";
    } else if (!report.failure.empty()) {
      // stalled: already said
    } else if (static_cast<int>(finished.size()) < options.games) {
      report.failure = "auto-play stopped after " + std::to_string(finished.size()) + " games";
    }
  }
  emit(true);
  report.games = finished;
  report.counted = GamesPlayed;
  report.virtualMs = desktop.Now();
  cyclePtr = nullptr;
  SettleSearch();
  report.realSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
  return report;
}
