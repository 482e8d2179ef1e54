// mimbo autoplay: the whole assistant plays the reference game with no window
// system, in virtual time, and says how each game went: the score and tokens
// the game reports next to what the assistant read off its end panel.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef MIMBO_DISPLAY_PROFILE
#include "game/display_profile.h"
#endif
#include "game/session.h"
#include "screen/activity_log.h"
#include "sim/chaos.h"
#include "sim/headless_autoplay.h"
#include "tools/mimbo/command.h"

namespace {

// Printed after "usage: mimbo" when an argument is refused, and also handed to the registration at
// the end, so a new option has to be added both here and in the loop of RunAutoplay.
const char kUsage[] =
    "autoplay [--games N] [--seed S] [--think-speed N] [--high-score] [--lookahead [2]] "
    "[--progress] [--display-scale F] [--default-zoom P] [--icc FILE|tone:N] [--log FILE] "
    "[--chaos [--hours H]] [--anim none|normal|slow]";

// Hours are not wrapped at 24, so long virtual runs stay readable: 90061000 ms gives 90061 s and
// prints as 25:01:01. The remaining milliseconds are dropped.
std::string Clock(std::uint64_t ms) {
  const std::uint64_t s = ms / 1000;
  char buffer[32];
  std::snprintf(
      buffer, sizeof buffer, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
      static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
  return buffer;
}

// The leading carriage return redraws the bar over itself, and the trailing blanks wipe digits
// left by a longer count. With 3 of 8 games finished, 3 * 30 / 8 gives 11 marks. A total of zero
// shows a full bar instead of dividing by zero. It goes to stderr so that stdout carries the
// result lines alone.
void DrawProgress(int finished, int total, int moves) {
  constexpr int kWidth = 30;
  const int filled = total > 0 ? finished * kWidth / total : kWidth;
  std::string bar(static_cast<std::size_t>(filled), '#');
  // Pads with dots up to the fixed width, and would also cut a bar that came out too long.
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r[%s] %d/%d games, move %d   ", bar.c_str(), finished, total, moves);
  std::fflush(stderr);
}

// Each pair is the game's own figure followed by the one the assistant read. The flush lets a
// program reading a pipe see each game as soon as it is reported.
void PrintGame(const HeadlessGame& g) {
  std::printf("game %d score %d %d tokens %d %d moves %d\n", g.number, g.score, g.scoreRead,
              g.tokens, g.tokensRead, g.moves);
  std::fflush(stdout);
}

// Sums just the first n games, so n must not exceed games.size(). With n at zero both averages
// print as 0.0.
void PrintTotals(const std::vector<HeadlessGame>& games, int n, int counted, int refused,
                 std::uint64_t virtualMs, double realSeconds) {
  long long total = 0, tokens = 0, moves = 0;
  int best = 0;
  for (int i = 0; i < n; ++i) {
    const HeadlessGame& g = games[i];
    total += g.score;
    tokens += g.tokens;
    moves += g.moves;
    best = std::max(best, g.score);
  }
  std::printf(
      "games %d counted %d mean %.1f best %d tokens %lld moves-per-game %.1f refused %d "
      "virtual %s real %.1f\n",
      n, counted, n > 0 ? static_cast<double>(total) / n : 0.0, best, tokens,
      n > 0 ? static_cast<double>(moves) / n : 0.0, refused, Clock(virtualMs).c_str(), realSeconds);
}

// The whole text must be a number: for "1.5x" stod stops after 3 of 4 characters, so the result is
// false although *out has already been written. stod also accepts "nan" and "inf"; the callers'
// range checks refuse both.
bool ParseDouble(const std::string& text, double* out) {
  try {
    std::size_t used = 0;
    *out = std::stod(text, &used);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

// The disturbance run: the game lines and the totals as above, then one line
// per kind of disturbance and the run's own totals.
int RunChaosCommand(const HeadlessOptions& base, std::uint64_t seed, int thinkSpeed, double hours) {
  // This run is given a length in hours and no number of games, so --games has no effect on it.
  ChaosOptions options;
  options.seed = seed;
  options.thinkSpeed = thinkSpeed;
  options.highScore = base.highScore;
  options.hours = hours;
  options.displayScale = base.displayScale;
  options.defaultZoom = base.defaultZoom;
  options.anim = base.anim;
  HeadlessCallbacks callbacks;
  callbacks.onGame = [](const HeadlessGame& g) { PrintGame(g); };
  const ChaosReport report = RunChaos(options, callbacks);
  const int n = static_cast<int>(report.games.size());
  PrintTotals(report.games, n, report.counted, report.refused, report.virtualMs,
              report.realSeconds);
  int total = 0, resumed = 0, stopped = 0, userStopped = 0;
  for (const ChaosKind& k : report.kinds) {
    std::string reasons;
    // Each reason is added with a leading space, as in ' "text" 2', so a kind without reasons ends
    // its line cleanly. The n here is the reason's count and hides the number of games outside the
    // loop.
    for (const auto& [text, n] : k.reasons) reasons += " \"" + text + "\" " + std::to_string(n);
    // The mean covers resumed disturbances only and is turned from milliseconds into seconds: 3
    // resumed in 4500 ms altogether print 1.5.
    std::printf(
        "disturbance %s count %d resumed %d stopped-with-reason %d stopped-by-user %d "
        "resume-mean %.1f resume-max %.1f%s\n",
        k.name.c_str(), k.count, k.resumed, k.stopped, k.userStopped,
        k.resumed > 0 ? static_cast<double>(k.resumeTotalMs) / k.resumed / 1000.0 : 0.0,
        static_cast<double>(k.resumeMaxMs) / 1000.0, reasons.c_str());
    total += k.count;
    resumed += k.resumed;
    stopped += k.stopped;
    userStopped += k.userStopped;
  }
  // The families are printed as chrome, ie, firefox, while the array is indexed chrome 0, firefox
  // 1, ie 2; hence the order 0, 2, 1 in the arguments.
  std::printf(
      "chaos disturbances %d resumed %d stopped-with-reason %d stopped-by-user %d "
      "silent-stalls %d silent-stops %d double-counts %d wrong-readings %d uncounted %d "
      "outside-inputs %d disagreements %d refused %d games-chrome %d games-ie %d "
      "games-firefox %d\n",
      total, resumed, stopped, userStopped, report.silentStalls, report.silentStops,
      report.doubleCounts, report.wrongReadings, report.uncounted, report.outsideInputs,
      report.disagreements, report.refused, report.gamesPerFamily[0], report.gamesPerFamily[2],
      report.gamesPerFamily[1]);
  std::printf("played-in-motion %d\n", report.playedInMotion);
  // The verdict comes after all the figures, so a failing run still leaves its full counts on
  // stdout.
  if (!report.Clean()) {
    std::fprintf(stderr, "mimbo autoplay: %s\n", report.firstFault.c_str());
    return 1;
  }
  return 0;
}

// Returns 0 for a clean run, 1 for a run with faults and 2 when the arguments, the log file or the
// colour profile cannot be used, in which case no game is started.
int RunAutoplay(const std::vector<std::string>& args) {
  HeadlessOptions options;
  // Games and speed start from the defaults in HeadlessOptions, so leaving an option out keeps
  // them. They are plain ints because ParseInt fills ints; the seed is checked for being negative
  // before it is widened to unsigned.
  int games = options.games, seed = 1, speed = options.thinkSpeed;
  bool progress = false, chaos = false;
  // The assistant's activity log, as the programs write it: evidence of a
  // run that went wrong.
  std::string logPath;
  std::string icc;
  double hours = 1.0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Stays bound to the option's name while ++i moves on to its value, so "--games 0" is reported
    // as a bad '--games'.
    const std::string& a = args[i];
    // An option that lacks its value at the end of the line fails its own branch and falls through
    // to the last one, which refuses it.
    const bool hasValue = i + 1 < args.size();
    bool ok = true;
    if (a == "--games" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &games) && games >= 1;
    } else if (a == "--seed" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &seed) && seed >= 0;
    } else if (a == "--think-speed" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &speed);
    } else if (a == "--high-score") {
      options.highScore = true;
    } else if (mimbo_cli::ParseLookAhead(args, &i, &options.lookAhead)) {
    } else if (a == "--progress") {
      progress = true;
    } else if (a == "--log" && hasValue) {
      logPath = args[++i];
    } else if (a == "--chaos") {
      chaos = true;
    } else if (a == "--hours" && hasValue) {
      ok = ParseDouble(args[++i], &hours) && hours > 0 && hours <= 1000;
    } else if (a == "--display-scale" && hasValue) {
      ok = ParseDouble(args[++i], &options.displayScale) && options.displayScale >= 0.5 &&
           options.displayScale <= 3;
    } else if (a == "--icc" && hasValue) {
      // The monitor's colour profile (an ICC file), or a maker's tone curve
      // of N levels (tone:N), applied to the page as a colour-managed
      // browser does.
      icc = args[++i];
    } else if (a == "--anim" && hasValue) {
      quarro::AnimSpeed anim{};
      ok = quarro::ParseAnimSpeed(args[++i], &anim);
      options.anim = static_cast<int>(anim);
    } else if (a == "--default-zoom" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &options.defaultZoom) && options.defaultZoom >= 25 &&
           options.defaultZoom <= 500;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "mimbo autoplay: bad argument '%s'\nusage: mimbo %s\n", a.c_str(),
                   kUsage);
      return 2;
    }
  }
  // Opened only once every argument has been accepted, so a mistyped command does not touch the
  // log file. It comes before the choice of run, so --log serves --chaos too.
  if (!logPath.empty() && !Activity().Open(logPath)) {
    std::fprintf(stderr, "mimbo autoplay: cannot open log file %s\n", logPath.c_str());
    return 2;
  }
  if (!icc.empty()) {
#ifdef MIMBO_DISPLAY_PROFILE
    std::string error;
    std::shared_ptr<quarro::DisplayProfile> profile =
        quarro::DisplayProfile::FromArgument(icc, &error);
    if (profile == nullptr) {
      std::fprintf(stderr, "mimbo autoplay: %s\n", error.c_str());
      return 2;
    }
    // The lambda holds its own share of the profile, which keeps it alive after this block ends
    // and for as long as a copy of the callback exists.
    options.displayColors = [profile](CxImage& picture) { profile->Apply(picture); };
#else
    std::fprintf(stderr, "mimbo autoplay: --icc needs a build with Little CMS\n");
    return 2;
#endif
  }
  // Seed and speed are passed separately because they are stored in options only below, for the
  // plain run.
  if (chaos) return RunChaosCommand(options, static_cast<std::uint64_t>(seed), speed, hours);
  options.games = games;
  options.seed = static_cast<std::uint64_t>(seed);
  options.thinkSpeed = speed;

  HeadlessCallbacks callbacks;
  int finished = 0;
  // Games numbered beyond those asked for are neither printed nor counted. The captured locals
  // outlive the callback's use, since the run is called from this same function.
  callbacks.onGame = [&](const HeadlessGame& g) {
    if (g.number > games) return;
    finished = g.number;
    // Blanks 60 columns of the progress line first, so that on a terminal the game line does not
    // land on top of the bar, which is then drawn again.
    if (progress) std::fprintf(stderr, "\r%*s\r", 60, "");
    PrintGame(g);
    if (progress) DrawProgress(finished, games, 0);
  };
  if (progress) {
    callbacks.onProgress = [&](int done, int moves) {
      DrawProgress(std::min(done, games), games, moves);
    };
  }

  const HeadlessReport report = RunHeadlessAutoPlay(options, callbacks);
  if (progress) std::fprintf(stderr, "\r%*s\r", 60, "");

  // The report may hold more games than asked for, or fewer if the run ended early; the totals
  // cover the smaller number, and a shortfall fails the n == games test below.
  const int n = std::min(static_cast<int>(report.games.size()), games);
  PrintTotals(report.games, n, report.counted, report.illegalMoves, report.virtualMs,
              report.realSeconds);
  std::printf("board-readings %d wrong %d\n", report.boardReadings, report.wrongBoardReadings);
  std::printf("think-charged %.1f\n", static_cast<double>(report.thinkChargedMs) / 1000.0);
  std::printf("moving-readings %d\n", report.movingReadings);
  std::printf("played-in-motion %d\n", report.playedInMotion);
  int bonuses = 0;
  for (int i = 0; i < n; ++i) bonuses += report.games[i].kind6Bonuses;
  std::printf("kind6-bonuses %d\n", bonuses);
  if (progress && !report.searchMicros.empty()) {
    // Sorted as a copy, because the report is const.
    std::vector<std::uint32_t> us = report.searchMicros;
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) {
      // Truncates to an index and converts microseconds to milliseconds. With 10 searches the
      // median is us[5], and the 95th takes 9.5 down to us[9], the largest. The clamp keeps the
      // index inside the vector if q reaches 1.
      return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))] / 1000.0;
    };
    std::fprintf(stderr, "searches %zu ms median %.1f 95th %.1f max %.1f\n", us.size(), at(0.5),
                 at(0.95), us.back() / 1000.0);
  }
  if (report.wrongBoardReadings > 0) {
    std::fprintf(stderr, "mimbo autoplay: first wrong reading: %s\n",
                 report.firstWrongReading.c_str());
  }
  // Refused moves are reported below but are not part of this condition.
  bool clean = report.failure.empty() && report.counted == n && n == games &&
               report.wrongBoardReadings == 0 && report.playedInMotion == 0;
  // One game whose score or tokens were read differently from what the game reports is enough to
  // fail the run.
  for (int i = 0; i < n; ++i) {
    const HeadlessGame& g = report.games[i];
    clean = clean && g.score == g.scoreRead && g.tokens == g.tokensRead;
  }
  if (!report.failure.empty()) std::fprintf(stderr, "mimbo autoplay: %s\n", report.failure.c_str());
  if (report.illegalMoves > 0) {
    std::fprintf(stderr, "mimbo autoplay: the game refused %d moves\n", report.illegalMoves);
  }
  return clean ? 0 : 1;
}

// Constructing this object at program start hands over the command's name, usage text and
// function; nothing else here refers to RunAutoplay.
const mimbo_cli::Register kAutoplay({"autoplay", kUsage, RunAutoplay});

}  // namespace
