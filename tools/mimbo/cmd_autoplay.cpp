// mimbo autoplay: the whole assistant plays the reference game with no window
// system, in virtual time, and says how each game went: the score and tokens
// the game reports next to what the assistant read off its end panel.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/headless_autoplay.h"
#include "tools/mimbo/command.h"

namespace {

const char kUsage[] =
    "autoplay [--games N] [--seed S] [--think-speed N] [--high-score] [--lookahead] [--progress]";

std::string Clock(std::uint64_t ms) {
  const std::uint64_t s = ms / 1000;
  char buffer[32];
  std::snprintf(
      buffer, sizeof buffer, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
      static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
  return buffer;
}

void DrawProgress(int finished, int total, int moves) {
  constexpr int kWidth = 30;
  const int filled = total > 0 ? finished * kWidth / total : kWidth;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r[%s] %d/%d games, move %d   ", bar.c_str(), finished, total, moves);
  std::fflush(stderr);
}

int RunAutoplay(const std::vector<std::string>& args) {
  HeadlessOptions options;
  int games = options.games, seed = 1, speed = options.thinkSpeed;
  bool progress = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    } else if (a == "--lookahead") {
      options.lookAhead = true;
    } else if (a == "--progress") {
      progress = true;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "mimbo autoplay: bad argument '%s'\nusage: mimbo %s\n", a.c_str(),
                   kUsage);
      return 2;
    }
  }
  options.games = games;
  options.seed = static_cast<std::uint64_t>(seed);
  options.thinkSpeed = speed;

  HeadlessCallbacks callbacks;
  int finished = 0;
  callbacks.onGame = [&](const HeadlessGame& g) {
    if (g.number > games) return;
    finished = g.number;
    if (progress) std::fprintf(stderr, "\r%*s\r", 60, "");
    std::printf("game %d score %d %d tokens %d %d moves %d\n", g.number, g.score, g.scoreRead,
                g.tokens, g.tokensRead, g.moves);
    std::fflush(stdout);
    if (progress) DrawProgress(finished, games, 0);
  };
  if (progress) {
    callbacks.onProgress = [&](int done, int moves) {
      DrawProgress(std::min(done, games), games, moves);
    };
  }

  const HeadlessReport report = RunHeadlessAutoPlay(options, callbacks);
  if (progress) std::fprintf(stderr, "\r%*s\r", 60, "");

  const int n = std::min(static_cast<int>(report.games.size()), games);
  long long total = 0, tokens = 0, moves = 0;
  int best = 0;
  for (int i = 0; i < n; ++i) {
    const HeadlessGame& g = report.games[i];
    total += g.score;
    tokens += g.tokens;
    moves += g.moves;
    best = std::max(best, g.score);
  }
  std::printf(
      "games %d counted %d mean %.1f best %d tokens %lld moves-per-game %.1f refused %d "
      "virtual %s real %.1f\n",
      n, report.counted, n > 0 ? static_cast<double>(total) / n : 0.0, best, tokens,
      n > 0 ? static_cast<double>(moves) / n : 0.0, report.illegalMoves,
      Clock(report.virtualMs).c_str(), report.realSeconds);
  bool clean = report.failure.empty() && report.counted == n && n == games;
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

const mimbo_cli::Register kAutoplay({"autoplay", kUsage, RunAutoplay});

}  // namespace
