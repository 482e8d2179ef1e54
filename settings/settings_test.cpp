#include "settings/settings.h"

#include <gtest/gtest.h>

#include "settings/config.h"
#include "settings/ini_read_cases.h"
#include "settings/test_dir.h"

namespace {

class SettingsTest : public TestDir {
 protected:
  void SetUp() override {
    TestDir::SetUp();
    path_ = PathOf("Zendor.ini");
  }
  void TearDown() override {
    ResetSettingsToDefaults();
    TestDir::TearDown();
  }
  // Moves every setting away from its default, so a load must set all ten.
  static void ScrambleSettings() {
    ThinkSpeed = -1;
    AlwaysHint = false;
    MinimizeToTray = true;
    AlwaysOnTop = false;
    AlwaysPlayAgain = false;
    PlayTime = -7;
    HighScoreMode = true;
    PlaySoundOnStart = true;
    SoundFile = "junk";
    LookAhead = true;
  }
  std::string path_;
};

void ExpectSettings(const SettingsValues& expected) {
  EXPECT_EQ(ThinkSpeed, expected.ThinkSpeed);
  EXPECT_EQ(AlwaysHint, expected.AlwaysHint);
  EXPECT_EQ(MinimizeToTray, expected.MinimizeToTray);
  EXPECT_EQ(AlwaysOnTop, expected.AlwaysOnTop);
  EXPECT_EQ(AlwaysPlayAgain, expected.AlwaysPlayAgain);
  EXPECT_EQ(PlayTime, expected.PlayTime);
  EXPECT_EQ(HighScoreMode, expected.HighScoreMode);
  EXPECT_EQ(PlaySoundOnStart, expected.PlaySoundOnStart);
  EXPECT_EQ(SoundFile, expected.SoundFile);
  EXPECT_EQ(LookAhead, expected.LookAhead);
}

TEST_F(SettingsTest, NoFileGivesEveryDefault) {
  ScrambleSettings();
  LoadSettings(CConfig(path_));
  ExpectSettings(SettingsValues{});
  EXPECT_TRUE(Entries().empty()) << "loading must not create the file";
}

TEST_F(SettingsTest, LoadsTheTenKeys) {
  const auto with = [](auto change) {
    SettingsValues v;
    change(v);
    return v;
  };
  const struct {
    const char* what;
    std::string file;
    SettingsValues expected;
  } cases[] = {
      {"every key changed",
       "[SPEED]\nThinkSpeed:=17\nLookAhead:=1\n[GENERAL]\nAlwaysHint:=0\nMinimizeToTray:="
       "1\nAlwaysOnTop:=0\n"
       "[AUTO-PLAY]\nAlwaysPlayAgain:=0\nPlayTime:=6\nhighscore:=1\n"
       "[SOUND]\nPlaySoundOnStart2:=1\nSoundFile:=C:\\x.wav\n",
       with([](SettingsValues& v) {
         v.ThinkSpeed = 17;
         v.AlwaysHint = false;
         v.MinimizeToTray = true;
         v.AlwaysOnTop = false;
         v.AlwaysPlayAgain = false;
         v.HighScoreMode = true;
         v.PlaySoundOnStart = true;
         v.SoundFile = "C:\\x.wav";
         v.LookAhead = true;
       })},
      {"a file from before the look-ahead reads as off",
       "[SPEED]\nThinkSpeed:=5\n[AUTO-PLAY]\nhighscore:=1\n", with([](SettingsValues& v) {
         v.ThinkSpeed = 5;
         v.HighScoreMode = true;
       })},
      {"look-ahead off as written", "[SPEED]\nLookAhead:=0\n", SettingsValues{}},
      {"2 is the sampled search", "[SPEED]\nLookAhead:=2\n",
       with([](SettingsValues& v) { v.LookAhead = 2; })},
      {"another number is the look-ahead, as when the key was a flag", "[SPEED]\nLookAhead:=-3\n",
       with([](SettingsValues& v) { v.LookAhead = 1; })},
      {"so is 3", "[SPEED]\nLookAhead:=3\n", with([](SettingsValues& v) { v.LookAhead = 1; })},
      {"look-ahead in another section is not seen", "[GENERAL]\nLookAhead:=1\n", SettingsValues{}},
      {"a play-time limit forces play-again on", "[AUTO-PLAY]\nPlayTime:=2\nAlwaysPlayAgain:=0\n",
       with([](SettingsValues& v) { v.PlayTime = 2; })},
      {"a negative play time is a limit too", "[AUTO-PLAY]\nPlayTime:=-1\nAlwaysPlayAgain:=0\n",
       with([](SettingsValues& v) { v.PlayTime = -1; })},
      {"no limit leaves play-again as written", "[AUTO-PLAY]\nPlayTime:=7\nAlwaysPlayAgain:=0\n",
       with([](SettingsValues& v) {
         v.PlayTime = 7;
         v.AlwaysPlayAgain = false;
       })},
      {"think speed 0 taken as read", "[SPEED]\nThinkSpeed:=0\n",
       with([](SettingsValues& v) { v.ThinkSpeed = 0; })},
      {"think speed 99 taken as read", "[SPEED]\nThinkSpeed:=99\n",
       with([](SettingsValues& v) { v.ThinkSpeed = 99; })},
      {"keys need their colon", "[SPEED]\nThinkSpeed=5\n[AUTO-PLAY]\nHighScore=1\n",
       SettingsValues{}},
      {"keys in the wrong section are not seen", "[GENERAL]\nThinkSpeed:=5\n", SettingsValues{}},
      {"any non-zero number is on, text is off",
       "[GENERAL]\nAlwaysHint:=abc\nMinimizeToTray:=-2\nAlwaysOnTop:=0x0\n",
       with([](SettingsValues& v) {
         v.AlwaysHint = false;
         v.MinimizeToTray = true;
         v.AlwaysOnTop = false;
       })},
      {"empty flag keeps its default", "[GENERAL]\nAlwaysHint:=\n", SettingsValues{}},
      {"empty sound file means no sound", "[SOUND]\nSoundFile:=\n",
       with([](SettingsValues& v) { v.SoundFile = ""; })},
      {"quoted sound file", "[SOUND]\nSoundFile:=\" C:\\my sounds\\a.wav \"\n",
       with([](SettingsValues& v) { v.SoundFile = " C:\\my sounds\\a.wav "; })},
      {"binary garbage around the keys",
       ini_cases::Bytes("\x00\xff\xfe junk\n[SPEED]\n\x80=\x01\nThinkSpeed:=4\x00 9\n\xff"),
       with([](SettingsValues& v) { v.ThinkSpeed = 4; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path_, c.file);
    ScrambleSettings();
    LoadSettings(CConfig(path_));
    ExpectSettings(c.expected);
  }
}

TEST_F(SettingsTest, LoadingNeverRewritesTheFile) {
  const std::string file = "[AUTO-PLAY]\r\nPlayTime:=2\r\nAlwaysPlayAgain:=0\r\n";
  WriteFile(path_, file);
  LoadSettings(CConfig(path_));
  EXPECT_TRUE(AlwaysPlayAgain);
  EXPECT_EQ(ReadFile(path_), file);
}

TEST_F(SettingsTest, FirstSaveWritesTheKnownLayout) {
  ASSERT_TRUE(SaveSettings(CConfig(path_), SettingsValues{}));
  EXPECT_EQ(ReadFile(path_),
            "[SPEED]\r\nThinkSpeed:=3\r\nLookAhead:=0\r\n"
            "[GENERAL]\r\nAlwaysHint:=1\r\nMinimizeToTray:=0\r\nAlwaysOnTop:=1\r\n"
            "[AUTO-PLAY]\r\nAlwaysPlayAgain:=1\r\nPlayTime:=6\r\nhighscore:=0\r\n"
            "[SOUND]\r\nPlaySoundOnStart2:=0\r\nSoundFile:=Zendor.wav\r\n");
}

TEST_F(SettingsTest, SaveReplacesTheTenAndKeepsEverythingElse) {
  WriteFile(path_,
            "; written by hand\r\n[general]\r\nalwayshint: = 1\r\nColour=blue\r\n\r\n"
            "[Window]\r\nX=10\r\n[SPEED]\r\nThinkSpeed:=3\r\n");
  SettingsValues v;
  v.ThinkSpeed = 60;
  v.AlwaysHint = false;
  v.HighScoreMode = true;
  v.SoundFile = "sub\\a.wav";
  v.LookAhead = true;
  ASSERT_TRUE(SaveSettings(CConfig(path_), v));
  EXPECT_EQ(ReadFile(path_),
            "; written by hand\r\n[general]\r\nalwayshint: =0\r\nColour=blue\r\n"
            "MinimizeToTray:=0\r\nAlwaysOnTop:=1\r\n\r\n"
            "[Window]\r\nX=10\r\n[SPEED]\r\nThinkSpeed:=60\r\nLookAhead:=1\r\n"
            "[AUTO-PLAY]\r\nAlwaysPlayAgain:=1\r\nPlayTime:=6\r\nhighscore:=1\r\n"
            "[SOUND]\r\nPlaySoundOnStart2:=0\r\nSoundFile:=sub\\a.wav\r\n");
  ScrambleSettings();
  LoadSettings(CConfig(path_));
  ExpectSettings(v);
}

TEST_F(SettingsTest, TheSampledSearchIsSavedAsTwoAndLoadsBack) {
  SettingsValues v;
  v.LookAhead = 2;
  ASSERT_TRUE(SaveSettings(CConfig(path_), v));
  EXPECT_NE(ReadFile(path_).find("[SPEED]\r\nThinkSpeed:=3\r\nLookAhead:=2\r\n"),
            std::string::npos);
  ScrambleSettings();
  LoadSettings(CConfig(path_));
  ExpectSettings(v);
}

TEST_F(SettingsTest, SaveIsAllOrNothing) {
  const std::string old = "[SOUND]\r\nSoundFile:=old.wav\r\n";
  WriteFile(path_, old);
  SettingsValues v;
  v.ThinkSpeed = 9;
  v.SoundFile = "evil.wav\r\n[SPEED]\r\nThinkSpeed:=0";
  EXPECT_FALSE(SaveSettings(CConfig(path_), v));
  EXPECT_EQ(ReadFile(path_), old);
}

TEST_F(SettingsTest, ALoneSurrogateInAUtf16FileSpoilsOnlyItsOwnValue) {
  // Notepad's "Unicode": little-endian with its mark; a lone high surrogate
  // in the sound file's name, every other key after it.
  const std::string before = "[SOUND]\r\nSoundFile:=a";
  const std::string after =
      ".wav\r\n[SPEED]\r\nThinkSpeed:=17\r\nLookAhead:=1\r\n[AUTO-PLAY]\r\nPlayTime:=2\r\n";
  std::string file = "\xff\xfe";
  for (const char c : before) file += {c, '\0'};
  file += std::string("\x3d\xd8", 2);
  for (const char c : after) file += {c, '\0'};
  WriteFile(path_, file);
  ScrambleSettings();
  LoadSettings(CConfig(path_));
  SettingsValues v;
  v.SoundFile = "a\xef\xbf\xbd.wav";
  v.ThinkSpeed = 17;
  v.LookAhead = true;
  v.PlayTime = 2;
  ExpectSettings(v);
  // Saving would put U+FFFD where the user's unit was: refused, file kept.
  EXPECT_FALSE(SaveSettings(CConfig(path_), v));
  EXPECT_EQ(ReadFile(path_), file);
}

TEST_F(SettingsTest, CurrentSettingsSaveAndLoadBack) {
  ScrambleSettings();
  ASSERT_TRUE(SaveSettings(CConfig(path_), CurrentSettings()));
  const SettingsValues saved = CurrentSettings();
  ResetSettingsToDefaults();
  LoadSettings(CConfig(path_));
  // PlayTime -7 is a limit, so play-again comes back on.
  SettingsValues expected = saved;
  expected.AlwaysPlayAgain = true;
  ExpectSettings(expected);
}

TEST_F(SettingsTest, TextListsTheTenInLoadOrder) {
  EXPECT_EQ(SettingsAsText(),
            "ThinkSpeed:=3\nAlwaysHint:=1\nMinimizeToTray:=0\nAlwaysOnTop:=1\n"
            "AlwaysPlayAgain:=1\nPlayTime:=6\nhighscore:=0\nPlaySoundOnStart2:=0\n"
            "SoundFile:=Zendor.wav\nLookAhead:=0\n");
  ScrambleSettings();
  EXPECT_EQ(SettingsAsText(),
            "ThinkSpeed:=-1\nAlwaysHint:=0\nMinimizeToTray:=1\nAlwaysOnTop:=0\n"
            "AlwaysPlayAgain:=0\nPlayTime:=-7\nhighscore:=1\nPlaySoundOnStart2:=1\n"
            "SoundFile:=junk\nLookAhead:=1\n");
}

}  // namespace
