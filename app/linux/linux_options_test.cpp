#include "app/linux/linux_options.h"

#include <gtest/gtest.h>

namespace {

TEST(LinuxOptions, TheFourFlags) {
  LinuxOptions o;
  std::string error;
  ASSERT_TRUE(ParseLinuxArgs({}, &o, &error));
  EXPECT_FALSE(o.autoplay);
  EXPECT_FALSE(o.hint);
  EXPECT_EQ(o.log, "");
  EXPECT_EQ(o.minutes, 0);
  ASSERT_TRUE(
      ParseLinuxArgs({"--hint", "--log", "a b.log", "--minutes", "1.5", "--autoplay"}, &o, &error));
  EXPECT_TRUE(o.autoplay);
  EXPECT_TRUE(o.hint);
  EXPECT_EQ(o.log, "a b.log");
  EXPECT_EQ(o.minutes, 1.5);
  ASSERT_TRUE(ParseLinuxArgs({"--help"}, &o, &error));
  EXPECT_TRUE(o.help);
}

TEST(LinuxOptions, BadArgumentsSayWhy) {
  const std::vector<std::vector<std::string>> bad = {
      {"--auto"},           {"autoplay"},         {"--log"},           {"--log", ""},
      {"--minutes"},        {"--minutes", "0"},   {"--minutes", "-2"}, {"--minutes", "5x"},
      {"--minutes", "nan"}, {"--minutes", "inf"}, {"--hint", "extra"},
  };
  for (const auto& args : bad) {
    LinuxOptions o;
    std::string error;
    EXPECT_FALSE(ParseLinuxArgs(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(LinuxOptions, SettingsFollowTheXdgRules) {
  EXPECT_EQ(LinuxSettingsPath("/cfg", "/home/u"), "/cfg/quarro-mimbo/Zendor.ini");
  EXPECT_EQ(LinuxSettingsPath(nullptr, "/home/u"), "/home/u/.config/quarro-mimbo/Zendor.ini");
  EXPECT_EQ(LinuxSettingsPath("", "/home/u"), "/home/u/.config/quarro-mimbo/Zendor.ini");
  EXPECT_EQ(LinuxSettingsPath("relative", "/home/u"), "/home/u/.config/quarro-mimbo/Zendor.ini");
  EXPECT_EQ(LinuxSettingsPath(nullptr, nullptr), "");
}

}  // namespace
