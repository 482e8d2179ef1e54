// A few whole games, as `mimbo autoplay` plays them.
#include "sim/headless_autoplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "game/browser_family.h"
#include "game/session.h"
#include "screen/activity_log.h"
#include "screen/page_scale_finder.h"
#include "sim/assistant_scene.h"

namespace {

TEST(HeadlessAutoPlay, ReadsEveryGamesScoreAndTokensAndCountsEachGameOnce) {
  HeadlessOptions options;
  options.games = 2;
  options.seed = 11;
  std::vector<HeadlessGame> told;
  HeadlessCallbacks callbacks;
  callbacks.onGame = [&](const HeadlessGame& g) { told.push_back(g); };
  const std::string logPath = (std::filesystem::temp_directory_path() /
                               ("mimbo-headless-activity-" + std::to_string(::getpid()) + ".log"))
                                  .string();
  std::filesystem::remove(logPath);
  ASSERT_TRUE(Activity().Open(logPath));
  const HeadlessReport report = RunHeadlessAutoPlay(options, callbacks);
  Activity().Close();

  EXPECT_EQ(report.failure, "");
  ASSERT_EQ(report.games.size(), 2u);
  EXPECT_EQ(report.counted, 2);
  EXPECT_EQ(report.illegalMoves, 0);
  ASSERT_EQ(told.size(), 2u);
  for (std::size_t i = 0; i < report.games.size(); ++i) {
    const HeadlessGame& g = report.games[i];
    SCOPED_TRACE(g.number);
    EXPECT_EQ(g.number, static_cast<int>(i) + 1);
    EXPECT_GT(g.moves, 10);
    EXPECT_GT(g.score, 0);
    EXPECT_EQ(g.scoreRead, g.score);
    EXPECT_EQ(g.tokensRead, g.tokens);
    EXPECT_EQ(told[i].scoreRead, g.scoreRead);
  }

  // The activity log tells the same story: every drag the game took, each
  // game with what was read, auto-play switched on and off once.
  std::ifstream in(logPath);
  std::string line;
  int drags = 0, autoPlayOn = 0, autoPlayOff = 0;
  std::vector<std::string> games;
  while (std::getline(in, line)) {
    ASSERT_GT(line.size(), 24u) << line;
    const std::string event = line.substr(24);
    if (event.rfind("move ", 0) == 0) ++drags;
    if (event.rfind("game ", 0) == 0) games.push_back(event);
    autoPlayOn += event == "autoplay on";
    autoPlayOff += event == "autoplay off";
  }
  in.close();  // Windows cannot remove a file that is still open
  std::filesystem::remove(logPath);
  EXPECT_EQ(drags, report.games[0].moves + report.games[1].moves + report.illegalMoves);
  ASSERT_EQ(games.size(), 2u);
  for (std::size_t i = 0; i < games.size(); ++i) {
    const HeadlessGame& g = report.games[i];
    std::ostringstream expected;
    expected << "game " << i + 1 << " score " << g.score << " tokens " << g.tokens;
    EXPECT_EQ(games[i], expected.str());
  }
  EXPECT_EQ(autoPlayOn, 1);
  EXPECT_EQ(autoPlayOff, 1);
}

// In this game the engine's move 57 clears a group and the arrivals refill all
// but one cell; a stale move handed out again once stopped auto-play for good.
TEST(HeadlessAutoPlay, PlaysOnPastAMoveThatLeavesOneCellEmptied) {
  HeadlessOptions options;
  options.games = 1;
  options.seed = 578;
  const HeadlessReport report = RunHeadlessAutoPlay(options);

  EXPECT_EQ(report.failure, "");
  ASSERT_EQ(report.games.size(), 1u);
  EXPECT_GT(report.games[0].moves, 57);
  EXPECT_EQ(report.games[0].scoreRead, report.games[0].score);
  EXPECT_EQ(report.illegalMoves, 0);
}

// A laptop's display scale and the user's default zoom, in each browser: the
// assistant steps the zoom to one device pixel per page pixel where a step
// gives it (else the nearest step above whose page fits the monitor), sizes
// the page there and reads every end panel as the game scored it.
TEST(HeadlessAutoPlay, ReadsTheGameAtEveryDisplayScaleAndDefaultZoom) {
  struct Case {
    double display;
    int zoom;
    quarro::BrowserFamily family;
    int percent;  // the page's scale it ends at
  };
  using F = quarro::BrowserFamily;
  const Case cases[] = {
      {1.0, 110, F::Chrome, 100},
      {1.25, 100, F::Firefox, 100},
      {1.5, 90, F::Chrome, 100},
      {1.5, 110, F::Firefox, 100},
      {1.75, 100, F::Chrome, 117},
      {1.75, 110, F::Firefox, 118},
      {2.0, 100, F::InternetExplorer, 100},
      {2.5, 90, F::Chrome, 125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.display) + " x " + std::to_string(c.zoom) + " family " +
                 std::to_string(static_cast<int>(c.family)));
    HeadlessOptions options;
    options.games = 1;
    options.seed = 7;
    options.shortGames = true;
    options.displayScale = c.display;
    options.defaultZoom = c.zoom;
    options.family = static_cast<int>(c.family);
    const HeadlessReport report = RunHeadlessAutoPlay(options);
    EXPECT_EQ(report.failure, "");
    ASSERT_EQ(report.games.size(), 1u);
    EXPECT_EQ(report.counted, 1);
    EXPECT_EQ(report.illegalMoves, 0);
    EXPECT_EQ(report.games[0].scoreRead, report.games[0].score);
    EXPECT_EQ(report.games[0].tokensRead, report.games[0].tokens);
    EXPECT_EQ(ScalePercent(PageScale.scale), c.percent);
  }
}

// A game that moves as browser games do: no drag is pressed while a move
// plays out, and each end panel is counted once its numbers stand, not
// while they count up.
TEST(HeadlessAutoPlay, PlaysAndCountsOnlyWhatStandsStillInAMovingGame) {
  struct Case {
    quarro::AnimSpeed anim;
    double display;
  };
  using A = quarro::AnimSpeed;
  const Case cases[] = {{A::Normal, 1.0}, {A::Normal, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(quarro::AnimSpeedName(c.anim) + " at " + std::to_string(c.display));
    HeadlessOptions options;
    options.games = 2;
    options.seed = 5;
    options.shortGames = true;
    options.displayScale = c.display;
    options.anim = static_cast<int>(c.anim);
    const HeadlessReport report = RunHeadlessAutoPlay(options);
    EXPECT_EQ(report.failure, "");
    ASSERT_EQ(report.games.size(), 2u);
    EXPECT_EQ(report.counted, 2);
    EXPECT_EQ(report.illegalMoves, 0);
    EXPECT_EQ(report.playedInMotion, 0);
    EXPECT_EQ(report.wrongBoardReadings, 0) << report.firstWrongReading;
    for (const HeadlessGame& g : report.games) {
      SCOPED_TRACE(g.number);
      EXPECT_GT(g.moves, 0);
      EXPECT_EQ(g.scoreRead, g.score);
      EXPECT_EQ(g.tokensRead, g.tokens);
    }
  }
}

}  // namespace

namespace {

// A search thread that "took" the given real time: it says so and ends.
std::uint32_t FakeSearchMicros = 0;
void TimedSearch() {
  LastSearchMicros.store(FakeSearchMicros);
  PublishSearchResult({-11, -11});
}

struct ChargeCase {
  const char* what;
  std::uint32_t searchMs;  // real time of the search, started at virtual 0
  unsigned timer;          // armed at virtual 0
  std::uint32_t due;
  std::uint64_t firesAt;  // virtual, from the search's start
  std::uint64_t charged;
};

TEST(ThinkCharge, OnlyAStepOrItsPollWaitsForTheSearchAndOnlyForWhatIsLeft) {
  using namespace timer_ids;
  const ChargeCase cases[] = {
      {"the step comes after the search ended", 300, kAutoPlay, 500, 500, 0},
      {"the step waits for the rest", 300, kAutoPlay, 120, 300, 180},
      {"so does the poll", 250, kAutoPlayPoll, 20, 250, 230},
      {"a timer that does not want the move runs on time", 300, kMonitor, 100, 100, 0},
  };
  for (const ChargeCase& c : cases) {
    SCOPED_TRACE(c.what);
    AssistantScene scene(1);
    scene.ChargeThinkTime();
    const std::uint64_t start = scene.desktop.Now();
    std::uint64_t fired = 0;
    scene.desktop.SetTimer(c.timer, c.due, [&](unsigned id) {
      scene.desktop.KillTimer(id);
      fired = scene.desktop.Now();
    });
    FakeSearchMicros = c.searchMs * 1000;
    SearchRunning.store(1);
    ASSERT_TRUE(StartSearchThread(TimedSearch));
    ASSERT_TRUE(scene.RunUntil([&] { return fired != 0; }, 5000));
    EXPECT_EQ(fired - start, c.firesAt);
    EXPECT_EQ(scene.ThinkChargedMs(), c.charged);
    EXPECT_EQ(scene.SearchMicros(), (std::vector<std::uint32_t>{c.searchMs * 1000}));
  }
  EXPECT_EQ(StartSearchThread, &StartDetachedThread) << "a scene gives the thread starter back";
}

}  // namespace
