#include "screen/activity_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string Events(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string all(std::istreambuf_iterator<char>(in), {}), events, line;
  std::istringstream lines(all);
  // "YYYY-MM-DD HH:MM:SS.mmm " before each event.
  while (std::getline(lines, line)) events += line.substr(24) + "|";
  return events;
}

TEST(ActivityLog, WritesEachEventOnItsOwnStampedLineAndOnlyStatusChanges) {
  const std::string path = (std::filesystem::temp_directory_path() / "mimbo-activity.log").string();
  std::filesystem::remove(path);
  LogMove(1, 2);  // closed: nothing, no file
  EXPECT_FALSE(std::filesystem::exists(path));

  ASSERT_TRUE(Activity().Open(path));
  LogStatus("Monitoring game...");
  LogStatus("Monitoring game...");
  LogStatus("Playing...\nmove 0 99");  // a text cannot forge a line
  LogMove(95, 37);
  LogClick(104);
  LogGameCounted(3, 1234, 123);
  LogAutoPlay(true);
  LogZoomReset();
  LogPageResize(860, 700);
  LogAutoPlay(false);
  Activity().Close();

  EXPECT_EQ(Events(path),
            "status Monitoring game...|status Playing... move 0 99|move 95 37|click 104|"
            "game 3 score 1234 tokens 123|autoplay on|zoom-reset|resize 860 700|autoplay off|");
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first[4], '-');
  EXPECT_EQ(first[10], ' ');
  EXPECT_EQ(first[19], '.');
  in.close();  // Windows cannot remove a file that is still open
  std::filesystem::remove(path);
}

TEST(ActivityLog, AFolderThatIsNotThereLeavesTheLogOff) {
  ActivityLog log;
  EXPECT_FALSE(
      log.Open((std::filesystem::temp_directory_path() / "no-such-dir" / "a.log").string()));
  EXPECT_FALSE(log.IsOpen());
  log.Write("anything");  // must not crash
  EXPECT_FALSE(log.Open(""));
}

}  // namespace

TEST(ActivityLog, KeepsTheLastLinesInMemoryWithTheFileClosed) {
  ActivityLog log;
  EXPECT_TRUE(log.RecentLines().empty());
  for (int i = 0; i < 250; ++i) log.Write("event " + std::to_string(i) + "\nforged");
  const std::vector<std::string> lines = log.RecentLines();
  ASSERT_EQ(lines.size(), ActivityLog::kRecentLines);
  EXPECT_EQ(lines.front().substr(24), "event 50 forged");
  EXPECT_EQ(lines.back().substr(24), "event 249 forged");
  EXPECT_EQ(lines.back()[19], '.');
}

// The crash report's copy: the same lines as RecentLines, and when the
// buffer is short the newest are kept, whole.
TEST(ActivityLog, CopiesTheNewestWholeLinesIntoAFixedBuffer) {
  ActivityLog log;
  char buffer[64 * 1024];
  EXPECT_EQ(log.CopyRecentLines(buffer, sizeof buffer), 0u);
  for (int i = 0; i < 250; ++i) log.Write("event " + std::to_string(i));
  std::string all;
  for (const std::string& line : log.RecentLines()) all += line + "\n";
  EXPECT_EQ(std::string(buffer, log.CopyRecentLines(buffer, sizeof buffer)), all);

  // Room for two lines and a half: the last two.
  const std::size_t line = all.size() - all.rfind('\n', all.size() - 2) - 1;
  const std::string two(buffer, log.CopyRecentLines(buffer, line * 2 + line / 2));
  EXPECT_EQ(two, all.substr(all.size() - 2 * line));
  EXPECT_EQ(two.substr(24, 10), "event 248\n");
}
