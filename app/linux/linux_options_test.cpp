/*
 * Checks the parser, the path rules and the user's sentences with literal values, so no
 * environment variable, desktop or portal is needed. Only the ThinkSpeed test reaches further: it
 * writes a settings file through the TestDir fixture and changes global settings, which the
 * fixture sets back to their defaults. Longer sentences are matched by the parts that matter,
 * leaving the wording around them free to change.
 */
#include "app/linux/linux_options.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "settings/test_dir.h"

namespace {

TEST(LinuxOptions, TheFourFlags) {
  // One object serves all the parses below, which works because ParseLinuxArgs resets it each
  // time.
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
  // 1.5 has an exact binary form, so comparing doubles for equality holds here.
  EXPECT_EQ(o.minutes, 1.5);
  ASSERT_TRUE(ParseLinuxArgs({"--help"}, &o, &error));
  EXPECT_TRUE(o.help);
  EXPECT_EQ(o.desktop, "");
  for (const char* desktop : {"x11", "wayland"}) {
    ASSERT_TRUE(ParseLinuxArgs({"--desktop", desktop, "--autoplay"}, &o, &error));
    EXPECT_EQ(o.desktop, desktop);
    EXPECT_TRUE(o.autoplay);
  }
}

TEST(LinuxOptions, WindowChangeInWords) {
  // Each expected text ends with the comma that follows the change in the sentence. That pins its
  // end: for (5, 0) a stray "and 0 pixels taller" would not match.
  const struct {
    int dw, dh;
    const char* said;
  } cases[] = {
      {-157, -73, "make it 157 pixels narrower and 73 pixels shorter,"},
      {5, 0, "make it 5 pixels wider,"},
      {0, 12, "make it 12 pixels taller,"},
      {-1, 1, "make it 1 pixel narrower and 1 pixel taller,"},
  };
  for (const auto& c : cases) {
    const std::string advice = WindowChangeAdvice(c.dw, c.dh);
    EXPECT_NE(advice.find(c.said), std::string::npos) << advice;
    EXPECT_NE(advice.find("848 x 600"), std::string::npos) << advice;
  }
  EXPECT_EQ(WindowChangeAdvice(0, 0), "");
}

TEST(LinuxOptions, DesktopChosenBySessionUnlessABrowserIsAnX11Window) {
  EXPECT_EQ(ChooseDesktop("wayland-1", false), DesktopKind::Wayland);
  EXPECT_EQ(ChooseDesktop("wayland-1", true), DesktopKind::X11);
  EXPECT_EQ(ChooseDesktop("", false), DesktopKind::X11);
  EXPECT_EQ(ChooseDesktop(nullptr, false), DesktopKind::X11);
}

TEST(LinuxOptions, BadArgumentsSayWhy) {
  // Each row fails for one reason. "--hint extra" fails only at its second word, after a good one;
  // "nan" and "inf" are numbers to strtod and must still be refused; "X11" shows that the
  // desktop's name is matched by case.
  const std::vector<std::vector<std::string>> bad = {
      {"--auto"},           {"autoplay"},         {"--log"},           {"--log", ""},
      {"--minutes"},        {"--minutes", "0"},   {"--minutes", "-2"}, {"--minutes", "5x"},
      {"--minutes", "nan"}, {"--minutes", "inf"}, {"--hint", "extra"}, {"--desktop"},
      {"--desktop", "mir"}, {"--desktop", "X11"},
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
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME, not joined to it.
  EXPECT_EQ(LinuxSettingsPath("relative", "/home/u"), "/home/u/.config/quarro-mimbo/Zendor.ini");
  EXPECT_EQ(LinuxSettingsPath(nullptr, nullptr), "");
  // The portal's permission is kept beside the settings, or nowhere.
  EXPECT_EQ(PortalTokenPath("/cfg/quarro-mimbo/Zendor.ini"), "/cfg/quarro-mimbo/portal-token");
  EXPECT_EQ(PortalTokenPath(""), "");
}

// The settings are globals shared by the whole test program, so they are reset after each test;
// otherwise the values set below would leak into later ones.
class LinuxSettings : public TestDir {
 protected:
  void TearDown() override {
    ResetSettingsToDefaults();
    TestDir::TearDown();
  }
};

TEST_F(LinuxSettings, ThinkSpeedOffTheSliderLoadsAsThree) {
  // The rows take both ends of the slider, 1 and 60, and the values just outside, 0 and 61. The
  // last two have text that is no number and no key at all.
  const struct {
    const char* file;  // the [SPEED] section's line, or none
    int wanted;
  } cases[] = {
      {"ThinkSpeed:=1", 1},    {"ThinkSpeed:=60", 60}, {"ThinkSpeed:=17", 17},
      {"ThinkSpeed:=0", 3},    {"ThinkSpeed:=61", 3},  {"ThinkSpeed:=-5", 3},
      {"ThinkSpeed:=9999", 3}, {"ThinkSpeed:=x", 3},   {"", 3},
  };
  const std::string path = PathOf("Zendor.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(path, std::string("[SPEED]\r\n") + c.file + "\r\n[GENERAL]\r\nAlwaysHint:=0\r\n");
    // Both globals start at values that no row expects, so a load that left them alone would fail.
    // In the row without a key, 42 must still become 3.
    ThinkSpeed = 42;
    AlwaysHint = true;
    LoadLinuxSettings(path);
    EXPECT_EQ(ThinkSpeed, c.wanted);
    EXPECT_FALSE(AlwaysHint) << "the other keys load as they are";
  }
}

// The "x11" row with a display set shows that the display alone is enough, "tty" with "" that an
// empty display counts as unset, and "Wayland-ish" that the session type is not matched by its
// beginning.
TEST(LinuxOptions, AWaylandSessionIsToldWhatCanBeSeen) {
  const struct {
    const char* sessionType;
    const char* waylandDisplay;
    bool told;
  } cases[] = {
      {"wayland", nullptr, true},      {nullptr, "wayland-0", true}, {"x11", "wayland-1", true},
      {"x11", nullptr, false},         {"tty", "", false},           {nullptr, nullptr, false},
      {"Wayland-ish", nullptr, false},
  };
  for (const auto& c : cases) {
    const std::string notice = WaylandNotice(c.sessionType, c.waylandDisplay);
    // A std::string must not be built from a null pointer, so unset values are given a word of
    // their own in the trace.
    SCOPED_TRACE(std::string(c.sessionType ? c.sessionType : "(unset)") + " / " +
                 (c.waylandDisplay ? c.waylandDisplay : "(unset)"));
    EXPECT_EQ(!notice.empty(), c.told);
    if (!c.told) continue;
    EXPECT_NE(notice.find("X11 windows (XWayland)"), std::string::npos) << notice;
    EXPECT_NE(notice.find("MOZ_ENABLE_WAYLAND=0"), std::string::npos) << notice;
    EXPECT_NE(notice.find("--ozone-platform=x11"), std::string::npos) << notice;
  }
}

}  // namespace
