/*
 * Pins down the names and wording of crash reports against literal strings, CRLF ends included, so
 * that a changed label or space shows up. The first two tests use the functions that return
 * strings. The last calls FormatCrashReport on a plain array and flips flags on one record between
 * calls, so its steps depend on their order.
 */
#include "app/crash_report.h"

#include <gtest/gtest.h>

namespace {

TEST(CrashReport, FolderNamesAreTheMomentAndAreRecognised) {
  EXPECT_EQ(CrashFolderName(2026, 12, 13, 4, 15, 30), "Crash-20261213-041530");
  EXPECT_TRUE(IsCrashFolderName("Crash-20261213-041530"));
  // Each name breaks one rule: a digit short, a letter among the digits, a small first letter, a
  // digit too many, an underscore for the hyphen, and nothing at all.
  for (const char* other :
       {"Crash-2026121-041530", "Crash-20261213-04153x", "crash-20261213-041530",
        "Crash-20261213-0415300", "Crash-20261213_041530", ""}) {
    EXPECT_FALSE(IsCrashFolderName(other)) << other;
  }
  EXPECT_EQ(CrashNotice("Crash-20261213-041530"), "Crash report saved: Crash-20261213-041530");
}

TEST(CrashReport, TextHoldsTheCodeLineTheFrameAndTheLastActivity) {
  CrashFacts f;
  f.executable = "C:\\Spiele\\QuarroMimbo.exe";
  f.time = "2026-12-13 04:15:30";
  f.code = 0xC0000005u;
  f.address = 0x140012345u;
  f.module = "QuarroMimbo.exe+0x12345";
  f.thread = 42;
  f.stack = {"0x0000000140012345 QuarroMimbo.exe+0x12345"};
  f.screenState = 3;
  f.boardText = std::string(114, '.');
  f.activity = {"2026-12-13 04:15:29.001 status Playing...", "2026-12-13 04:15:29.500 move 95 37"};
  const std::string text = CrashReportText(f);
  EXPECT_NE(text.find("Quarro Mimbo 4.3 crash report\r\n"), std::string::npos);
  // Searching with the line ends on both sides ties the label to the start of a line and the value
  // to its end: "Screen state: 3" could not pass on "Screen state: 33".
  EXPECT_NE(text.find("\r\nException: 0xC0000005 at 0x0000000140012345\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nReason: access violation\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nModule: QuarroMimbo.exe+0x12345\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nThread: 42 (not the main thread)\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nScreen state: 3\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nLast board text: " + std::string(114, '.') + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("(2 lines, oldest first):\r\n  2026-12-13 04:15:29.001 status Playing...\r\n"
                      "  2026-12-13 04:15:29.500 move 95 37\r\n"),
            std::string::npos);

  // This code has a name of its own, "fatal exit"; the reason given must replace it.
  f.code = 0x40000015u;
  f.reason = "std::terminate: uncaught exception: boom";
  EXPECT_NE(CrashReportText(f).find("\r\nReason: std::terminate: uncaught exception: boom\r\n"),
            std::string::npos);
  EXPECT_EQ(CrashCodeLine(0xC00000FDu, 0), "Exception: 0xC00000FD at 0x0000000000000000");
}

// What a dying process writes first, and what it writes when the activity
// could not be read; a buffer too small is cut short, never overrun.
TEST(CrashReport, RecordWithoutHeapIsWrittenInStagesAndNeverOverruns) {
  CrashRecord r;
  r.executable = "C:\\QuarroMimbo.exe";
  r.time = "2026-12-13 04:15:30";
  r.code = 0xC0000005u;
  r.address = 0x10;
  r.module = "QuarroMimbo.exe+0x10";
  r.thread = 7;
  r.mainThread = true;
  r.headerOnly = true;
  r.stack = "0x0000000000000010\n";
  r.screenState = -1;
  r.activity = "a\nb\n";
  char buffer[4096];
  // The returned length bounds the string, because the formatter writes no terminating '\0'.
  std::string text(buffer, FormatCrashReport(r, buffer, sizeof buffer));
  EXPECT_NE(text.find("\r\nException: 0xC0000005 at 0x0000000000000010\r\nReason: access "
                      "violation\r\nModule: QuarroMimbo.exe+0x10\r\nThread: 7 (main thread)\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Stack:"), std::string::npos) << text;

  r.headerOnly = false;
  text.assign(buffer, FormatCrashReport(r, buffer, sizeof buffer));
  // The stack text ends in '\n', yet no blank line may follow its only frame; the negative state
  // must keep its sign.
  EXPECT_NE(text.find("\r\nStack:\r\n  0x0000000000000010\r\nScreen state: -1\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(2 lines, oldest first):\r\n  a\r\n  b\r\n"), std::string::npos) << text;
  // The activity text is still set, so this shows that the flag alone decides.
  r.activityRead = false;
  text.assign(buffer, FormatCrashReport(r, buffer, sizeof buffer));
  EXPECT_NE(text.find("\r\nLast activity: could not be read\r\n"), std::string::npos) << text;

  const std::string whole = text;
  // Marks the byte just past the 40 offered. The cut falls right after "Program: " (31 characters
  // of title line, then 9), so a copy running one too far would put the path's 'C' here.
  buffer[40] = '#';
  EXPECT_EQ(FormatCrashReport(r, buffer, 40), 40u);
  EXPECT_EQ(std::string(buffer, 40), whole.substr(0, 40));
  EXPECT_EQ(buffer[40], '#');
}

}  // namespace
