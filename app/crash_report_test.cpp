#include "app/crash_report.h"

#include <gtest/gtest.h>

namespace {

TEST(CrashReport, FolderNamesAreTheMomentAndAreRecognised) {
  EXPECT_EQ(CrashFolderName(2026, 12, 13, 4, 15, 30), "Crash-20261213-041530");
  EXPECT_TRUE(IsCrashFolderName("Crash-20261213-041530"));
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
  EXPECT_NE(text.find("\r\nException: 0xC0000005 at 0x0000000140012345\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nReason: access violation\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nModule: QuarroMimbo.exe+0x12345\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nThread: 42 (not the main thread)\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nScreen state: 3\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nLast board text: " + std::string(114, '.') + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("(2 lines, oldest first):\r\n  2026-12-13 04:15:29.001 status Playing...\r\n"
                      "  2026-12-13 04:15:29.500 move 95 37\r\n"),
            std::string::npos);

  f.code = 0x40000015u;
  f.reason = "std::terminate: uncaught exception: boom";
  EXPECT_NE(CrashReportText(f).find("\r\nReason: std::terminate: uncaught exception: boom\r\n"),
            std::string::npos);
  EXPECT_EQ(CrashCodeLine(0xC00000FDu, 0), "Exception: 0xC00000FD at 0x0000000000000000");
}

}  // namespace
