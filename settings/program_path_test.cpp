#include "settings/program_path.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "settings/settings_os.h"

namespace {

TEST(ResolveProgramPath, FollowsTheWindowsRules) {
  const struct {
    const char* folder;
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\Games\\Mimbo", "Zendor.wav", "C:\\Games\\Mimbo\\Zendor.wav"},
      {"C:\\Games\\Mimbo", "sub\\a.wav", "C:\\Games\\Mimbo\\sub\\a.wav"},
      {"C:\\Games\\Mimbo", "D:\\x\\a.wav", "D:\\x\\a.wav"},
      {"C:\\Games\\Mimbo", "d:a.wav", "d:a.wav"},
      {"C:\\Games\\Mimbo", "..\\a.wav", "C:\\Games\\Mimbo\\..\\a.wav"},
      {"C:\\Games\\Mimbo", "sub/a.wav", "C:\\Games\\Mimbo\\sub/a.wav"},
      {"C:\\Games\\Mimbo", "a", "C:\\Games\\Mimbo\\a"},
      {"C:\\Games\\Mimbo", "", "C:\\Games\\Mimbo\\"},
      // A rooted path without a drive still joins the folder: the Windows
      // rule, kept as designed.
      {"C:\\Games\\Mimbo", "\\x\\a.wav", "C:\\Games\\Mimbo\\\\x\\a.wav"},
      {"C:/Games//Mimbo/", "a.wav", "C:\\Games\\Mimbo\\a.wav"},
      {"C:\\\\\\Games\\\\", "a.wav", "C:\\Games\\a.wav"},
      {"C:", "a.wav", "C:\\a.wav"},
      {"", "a.wav", "\\a.wav"},
      {"/opt/mimbo", "a.wav", "\\opt\\mimbo\\a.wav"},
      {"C:\\Games", "1:a.wav", "1:a.wav"},
      {"C:\\Games", ":a.wav", "C:\\Games\\:a.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.path);
    EXPECT_EQ(ResolveProgramPath(c.folder, c.path), c.expected);
  }
}

TEST(ProgramFolder, IsTheExecutablesFolderWithoutSeparator) {
  const std::string exe = ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_NE(exe.find("settings_test"), std::string::npos) << exe;
  const std::string folder = GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(exe.substr(0, folder.size() + 1), folder + "/");
  EXPECT_EQ(exe.find('/', folder.size() + 1), std::string::npos);
}

TEST(StartupSound, ResolvesSoundFileOrGivesNothing) {
  std::string folder = GetProgramFolder();
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  SoundFile = "Zendor.wav";
  EXPECT_EQ(StartupSoundPath(), folder + "\\Zendor.wav");
  SoundFile = "E:\\s.wav";
  EXPECT_EQ(StartupSoundPath(), "E:\\s.wav");
  SoundFile = "";
  EXPECT_EQ(StartupSoundPath(), "");
  ResetSettingsToDefaults();
}

}  // namespace
