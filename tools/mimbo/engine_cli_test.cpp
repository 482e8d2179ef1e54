// Runs the built mimbo binary: think and bench as a user would call them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/test_boards.h"
#include "settings/settings.h"

namespace {

struct CliRun {
  int exit_code;
  std::string out, err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CliRun Mimbo(const std::string& args, const std::string& input = "") {
  // ctest runs the cases of this program side by side: one pair of files per process.
  const std::string stem = ::testing::TempDir() + "/mimbo_cli_" + std::to_string(getpid());
  const std::string in_path = stem + "_in.txt", err_path = stem + "_err.txt";
  std::ofstream(in_path, std::ios::binary) << input;
  const std::string command =
      std::string("'") + MIMBO_EXE + "' " + args + " < '" + in_path + "' 2> '" + err_path + "'";
  CliRun run{-1, "", ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(err_path);
  std::remove(in_path.c_str());
  std::remove(err_path.c_str());
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the engine in this process picks, as "from to" or "-".
std::string InProcess(const BoardText& text, bool high_score, int think_speed) {
  ResetSettingsToDefaults();
  HighScoreMode = high_score;
  ThinkSpeed = think_speed;
  Engine::LoadBoard(text);
  const Engine::Move m = Engine::FindBestMove();
  ResetSettingsToDefaults();
  if (m.from < 0 || m.to < 0) return "-";
  return std::to_string(m.from) + " " + std::to_string(m.to);
}

const BoardText kBoard = Rows({"3", "21..4", "1244.3", "31322n1.5", "2213543216"});

TEST(MimboThink, OneAnswerPerLineEachFromAFreshEngine) {
  // To a running engine, kBoard with one piece lifted is still kBoard; find a
  // piece whose lifting changes the answer.
  BoardText lifted;
  for (int pos = 0; pos < 100 && lifted.empty(); ++pos) {
    BoardText candidate = kBoard;
    if (candidate[pos] == '.' || (pos >= 10 && candidate[pos - 10] != '.')) continue;
    candidate[pos] = '.';
    if (InProcess(candidate, false, 3) != InProcess(kBoard, false, 3)) lifted = candidate;
  }
  ASSERT_FALSE(lifted.empty());
  const std::string input = Rows({"1"}) + "\n" + WithStatus(kBoard, {101}) + "\n" + "\n" + kBoard +
                            "\r\n" + kBoard + "\n" + lifted + "\n" + Rows({"6666.6"});
  const CliRun run = Mimbo("think", input);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> expected = {"90 99",
                                             "101",
                                             "-",
                                             InProcess(kBoard, false, 3),
                                             InProcess(kBoard, false, 3),
                                             InProcess(lifted, false, 3),
                                             "95 94"};
  EXPECT_EQ(Lines(run.out), expected);
}

TEST(MimboThink, FlagsSetThePlayModeAndTheBudget) {
  const BoardText six = Rows({"6666.6"}), threes = Rows({"3333.3"});
  const struct {
    const char* args;
    BoardText board;
    bool high_score;
    int think_speed;
  } cases[] = {
      {"think --high-score", six, true, 3},
      {"think --think-speed 0", threes, false, 0},
      {"think --think-speed 0 --high-score", six, true, 0},
      {"think --think-speed 7", threes, false, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun run = Mimbo(c.args, c.board + "\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, InProcess(c.board, c.high_score, c.think_speed) + "\n");
  }
  // The flags do change the answer on these boards.
  EXPECT_NE(InProcess(six, true, 3), InProcess(six, false, 3));
  EXPECT_NE(InProcess(threes, false, 0), InProcess(threes, false, 3));
}

TEST(MimboThink, BadArgumentsGiveUsageAndExitTwo) {
  for (const char* args : {"think --think-speed", "think --think-speed x", "think --bogus",
                           "think --think-speed 99999999999", "think high-score"}) {
    SCOPED_TRACE(args);
    const CliRun run = Mimbo(args, Rows({"1"}) + "\n");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("usage"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
}

TEST(MimboThink, GarbageLinesNeverCrashAndEachGetsAnAnswer) {
  std::mt19937 rng(7);
  std::string input;
  int lines = 0;
  for (int i = 0; i < 60; ++i, ++lines) {
    const int length = i % 10 == 0 ? 5000 : static_cast<int>(rng() % 140);
    for (int j = 0; j < length; ++j) {
      char c = static_cast<char>(rng() % 256);
      if (c == '\n') c = '\0';
      // Lean towards board characters, so that some lines are boards with status items.
      if (rng() % 2) c = ".X0123456789abcdefghijklmnopqrstuvwxyz"[rng() % 38];
      input += c;
    }
    input += '\n';
  }
  input += "\n\r\n\r\r\n";
  lines += 3;
  input += "no newline at the end";
  ++lines;
  const CliRun run = Mimbo("think", input);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> out = Lines(run.out);
  ASSERT_EQ(static_cast<int>(out.size()), lines);
  const std::regex answer("-|10[0-7]|[0-9]{1,2} [0-9]{1,2}");
  for (const auto& line : out) EXPECT_TRUE(std::regex_match(line, answer)) << line;
}

TEST(MimboBench, SignatureOfTheFixedBoardsIsPinned) {
  const CliRun run = Mimbo("bench");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Changes only when the engine plays differently; update it only for a
  // change of behaviour that was meant.
  EXPECT_EQ(run.out, "signature 0eb546e9c35e89ad\n");
  EXPECT_NE(run.err.find("per board"), std::string::npos);
  for (const char* args : {"bench --count 0", "bench --count", "bench 12"}) {
    EXPECT_EQ(Mimbo(args).exit_code, 2) << args;
  }
}

}  // namespace

namespace {

// The board of the engine test where looking ahead sets up a five: the
// one-ply search lifts the 0 of column 9, the look-ahead the 0 of column 2.
TEST(MimboLookAhead, FlagSwitchesThinkAndBenchToTheLookAhead) {
  const BoardText setUp = Rows({"....1.....", "....220..1", ".10.2010.0"}) + "\n";
  const CliRun plain = Mimbo("think", setUp);
  const CliRun ahead = Mimbo("think --lookahead --think-speed 1", setUp);
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(ahead.exit_code, 0) << ahead.err;
  EXPECT_EQ(plain.out, "99 87\n");
  EXPECT_EQ(ahead.out, "92 87\n");

  const CliRun bench = Mimbo("bench --count 20 --lookahead");
  EXPECT_EQ(bench.exit_code, 0) << bench.err;
  EXPECT_TRUE(std::regex_match(bench.out, std::regex("signature [0-9a-f]{16}\n"))) << bench.out;
  EXPECT_NE(bench.out, Mimbo("bench --count 20").out);
  EXPECT_EQ(Mimbo("bench --lookahead --count 20").out, bench.out);
  EXPECT_EQ(Mimbo("bench --lookahead --count").exit_code, 2);

  // A level after the flag: 1 is the flag alone, 2 the sampled search, and
  // nothing else is one.
  EXPECT_EQ(Mimbo("think --lookahead 1 --think-speed 1", setUp).out, ahead.out);
  EXPECT_EQ(Mimbo("think --lookahead 0", setUp).out, plain.out);
  const CliRun deepest = Mimbo("think --lookahead 2 --think-speed 1", setUp);
  EXPECT_EQ(deepest.exit_code, 0) << deepest.err;
  EXPECT_TRUE(std::regex_match(deepest.out, std::regex("[0-9]+ [0-9]+\n"))) << deepest.out;
  const CliRun deepBench = Mimbo("bench --count 2 --lookahead 2");
  EXPECT_EQ(deepBench.exit_code, 0) << deepBench.err;
  EXPECT_TRUE(std::regex_match(deepBench.out, std::regex("signature [0-9a-f]{16}\n")));
  EXPECT_EQ(Mimbo("think --lookahead 3", setUp).exit_code, 2);
  EXPECT_EQ(Mimbo("bench --lookahead 3").exit_code, 2);
}

}  // namespace
