#include "app/command_line.h"

#include <gtest/gtest.h>

TEST(LogPathFromArgs, ReadsOnlyTheLogOption) {
  struct Case {
    std::vector<std::string> args;
    std::string path;
  };
  const Case cases[] = {
      {{}, ""},
      {{"--log", "C:\\tmp\\mimbo.log"}, "C:\\tmp\\mimbo.log"},
      {{"--verbose", "--log", "a.log", "extra"}, "a.log"},
      {{"--log"}, ""},      // nothing after it
      {{"--log", ""}, ""},  // an empty name
      {{"--log", "a", "--log", "b"}, "b"},
      {{"C:\\board.bmp"}, ""},  // a file dropped on the program
  };
  for (const Case& c : cases) EXPECT_EQ(LogPathFromArgs(c.args), c.path) << c.args.size();
}
