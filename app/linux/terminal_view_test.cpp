/*
 * Checks the wording of hints, the exact bytes TerminalView writes and the cursor move. The output
 * tests write to a temporary file and read it back through Contents; because inPlace is a
 * constructor argument, terminal behaviour can be tested without a terminal.
 */
#include "app/linux/terminal_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/fake/fake_desktop.h"

namespace {

// Reads from the start of the stream, so a second call returns the earlier output as well. The
// closing seek puts the position back at the end, where the view's next writes belong.
std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fseek(f, 0, SEEK_END);
  return s;
}

TEST(TerminalView, HintsInWords) {
  EXPECT_EQ(HintInWords({93, 45}),
            "move the piece at row 10, column 4 (with the pieces on it) onto column 6");
  EXPECT_EQ(HintInWords({0, 9}),
            "move the piece at row 1, column 1 (with the pieces on it) onto column 10");
  EXPECT_EQ(HintInWords({104}), "press Play Again");
  EXPECT_EQ(HintInWords({101}), "press Continue");
  EXPECT_EQ(HintInWords({103}), "press Continue Game");
  EXPECT_EQ(HintInWords({}), "no move");
  EXPECT_EQ(HintInWords({-1, -1}), "no move");
}

TEST(TerminalView, StatusLineInPlaceWithLinesAboveIt) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  TerminalView view(f, true, true);
  view.SetStatusPane(2, "Games: 0");
  view.SetStatusPane(0, "Monitoring game...");
  EXPECT_EQ(view.StatusLine(), "Monitoring game...  Games: 0");
  view.SetHint({93, 45});
  view.SetHint({93, 45});  // the same hint again says nothing
  view.SetStatusPane(1, "00:01:02");
  const std::string out = Contents(f);
  // The hint erases the status line, ends with a newline, and forces the same status to be drawn
  // again below it. The clock comes last although it is pane 1, since Redraw appends it after
  // StatusLine.
  EXPECT_EQ(out,
            "\r\033[KStarting...  Games: 0"
            "\r\033[KMonitoring game...  Games: 0"
            "\r\033[Khint: move the piece at row 10, column 4 (with the pieces on it) onto "
            "column 6\n"
            "\r\033[KMonitoring game...  Games: 0"
            "\r\033[KMonitoring game...  Games: 0  00:01:02");
  view.Finish();
  EXPECT_EQ(Contents(f).back(), '\n');
  std::fclose(f);
}

TEST(TerminalView, IntoAFileALineForEachChangeButNotForTheClock) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  TerminalView view(f, false, false);
  view.SetStatusPane(0, "Game Not Found");
  view.SetStatusPane(0, "Game Not Found");
  view.SetStatusPane(1, "00:00:01");
  view.SetHint({93, 45});  // hints not asked for
  view.ShowPlaying(true);
  view.SetStatusPane(3, "HiScore: 40");
  // The clock change writes nothing by itself and shows up with the next changed pane. No status
  // line follows the auto-play message, because the status still equals shown_.
  EXPECT_EQ(Contents(f),
            "Game Not Found\n"
            "auto-play on (Pause stops it)\n"
            "Game Not Found  HiScore: 40  00:00:01\n");
  std::fclose(f);
}

TEST(TerminalView, PutsTheCursorWhereTheCycleSays) {
  FakeDesktop desktop({1920, 1080});
  TerminalView view(stdout, false, false);
  view.MoveCursor({300, 200});
  EXPECT_EQ(desktop.CursorPos(), (Point{300, 200}));
  EXPECT_FALSE(view.IsAutoPlayButtonAt({300, 200}));
}

}  // namespace
