// The options dialog driven through its controls, with the settings file
// read back through the system's own profile calls.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "res/resource_ids.h"
#include "settings/program_path.h"
#include "tests/win32_support/win32_support.h"
#include "ui/win32/program_options.h"

// After <windows.h>, which the headers above bring in.
#include <commctrl.h>

namespace {

using win32_test::PumpFor;
using win32_test::WindowText;

std::string IniPath() { return GetProgramFolder() + "\\Zendor.ini"; }

// Binary mode keeps each \r\n, so a test can compare the file byte for byte with what it wrote. A
// file that does not exist reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the real dialog modeless, so a test can send messages to its controls and look at them
// between steps. The settings are globals and the file lies in the program folder, so both are
// reset around each test.
class ProgramOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    win32_test::TheDesktop();
    // Removing a file that is not there is no error, so this also works on a first run.
    std::filesystem::remove(IniPath());
    ResetSettingsToDefaults();
  }
  void TearDown() override {
    dialog.reset();
    std::filesystem::remove(IniPath());
  }

  // Writes the settings file, loads it as the program does at start-up, and
  // opens the dialog.
  void Open(const std::string& ini) {
    // An empty text writes no file at all, so the dialog opens on the defaults. Otherwise the
    // temporary stream closes at the end of its statement, which puts the text on disk before
    // LoadSettings reads it.
    if (!ini.empty()) {
      std::ofstream(IniPath(), std::ios::binary) << ini;
    }
    LoadSettings();
    dialog = std::make_unique<CProgramOptions>();
    ASSERT_TRUE(dialog->Create(nullptr));
    hwnd = dialog->Handle();
    ShowWindow(hwnd, SW_SHOW);
    PumpFor(50);
  }

  // BM_CLICK makes the button send BN_CLICKED to the dialog, so OnCommand has run by the time
  // SendMessageW returns. The pumping afterwards handles messages that were posted.
  void Click(int id) {
    SendMessageW(GetDlgItem(hwnd, id), BM_CLICK, 0, 0);
    PumpFor(20);
  }
  bool Checked(int id) const { return IsDlgButtonChecked(hwnd, id) == BST_CHECKED; }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(hwnd, id)) != FALSE; }
  // Asks the control itself and not the ui helpers, so a mistake in those would show up here.
  int Slider() const {
    return static_cast<int>(SendDlgItemMessageW(hwnd, IDC_SPEED, TBM_GETPOS, 0, 0));
  }
  int ListSelection() const {
    return static_cast<int>(SendDlgItemMessageW(hwnd, IDC_PLAYTIME, CB_GETCURSEL, 0, 0));
  }
  std::string Caption() const { return WindowText(GetDlgItem(hwnd, IDC_SPEED_GROUP)); }

  std::unique_ptr<CProgramOptions> dialog;
  // A copy of the handle, so that IsWindow can still be asked after OK or Cancel has destroyed the
  // window.
  HWND hwnd = nullptr;
};

// Speed 0 lies below the minimum of 1 and becomes the fallback 3, in the control and in the
// running program, while the file still says 0 after Cancel.
TEST_F(ProgramOptions, SpeedZeroInTheFileShowsThreeAndCancelKeepsTheFile) {
  const std::string ini = "[SPEED]\r\nThinkSpeed:=0\r\n";
  Open(ini);
  EXPECT_EQ(Slider(), 3);
  EXPECT_EQ(Caption(), "Intelligence - Play speed        3  ");
  EXPECT_EQ(ThinkSpeed, 3);  // the running program uses 3 from now on
  // A file from before the look-ahead: quick.
  EXPECT_TRUE(Checked(IDC_QUICK));
  EXPECT_FALSE(Checked(IDC_LOOKAHEAD));
  EXPECT_EQ(SendDlgItemMessageW(hwnd, IDC_SPEED, TBM_GETRANGEMIN, 0, 0), 1);
  EXPECT_EQ(SendDlgItemMessageW(hwnd, IDC_SPEED, TBM_GETRANGEMAX, 0, 0), 60);

  // Moving the slider rewrites the caption.
  SendDlgItemMessageW(hwnd, IDC_SPEED, TBM_SETPOS, TRUE, 42);
  // TBM_SETPOS sends no notification, so the test sends the one a user's drag would cause. The
  // slider's handle goes in lParam because OnMessage compares it.
  SendMessageW(hwnd, WM_HSCROLL, TB_ENDTRACK,
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_SPEED)));
  EXPECT_EQ(Caption(), "Intelligence - Play speed        42  ");

  Click(IDCANCEL);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(ReadFile(IniPath()), ini);
}

// PlayTime 3 is the fourth entry, "8 hour". Unchecking moves the list to entry 6, and checking
// again leaves it at 6 instead of bringing back 3.
TEST_F(ProgramOptions, UncheckingPlayAgainResetsTheListToNeverStop) {
  Open("[AUTO-PLAY]\r\nAlwaysPlayAgain:=1\r\nPlayTime:=3\r\n");
  ASSERT_TRUE(Checked(IDC_PLAYAGAIN));
  EXPECT_EQ(ListSelection(), 3);
  EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_PLAYTIME)), "8 hour");
  EXPECT_TRUE(Enabled(IDC_PLAYTIME));

  Click(IDC_PLAYAGAIN);
  EXPECT_FALSE(Checked(IDC_PLAYAGAIN));
  EXPECT_FALSE(Enabled(IDC_PLAYTIME));
  EXPECT_EQ(ListSelection(), 6);
  EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_PLAYTIME)), "Never Stop");

  Click(IDC_PLAYAGAIN);
  EXPECT_TRUE(Checked(IDC_PLAYAGAIN));
  EXPECT_TRUE(Enabled(IDC_PLAYTIME));
  EXPECT_EQ(ListSelection(), 6);

  // Choosing a time limit checks "Always play again".
  Click(IDC_PLAYAGAIN);
  SendDlgItemMessageW(hwnd, IDC_PLAYTIME, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL raises no CBN_SELCHANGE, so the notification is sent by hand. It reaches
  // OnCommand although the list is disabled at this point.
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_PLAYTIME, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_PLAYTIME)));
  EXPECT_TRUE(Checked(IDC_PLAYAGAIN));
  EXPECT_EQ(ListSelection(), 1);
}

TEST_F(ProgramOptions, OkWritesExactlyTheTenKeysEvenWithSoundOff) {
  Open("");
  EXPECT_FALSE(Checked(IDC_LOOKAHEAD));
  // Sound off: path box and both sound buttons disabled.
  EXPECT_FALSE(Checked(IDC_SOUNDONSTART));
  for (int id : {IDC_SOUNDFILE, IDC_PLAYSOUND, IDC_BROWSE}) EXPECT_FALSE(Enabled(id)) << id;
  Click(IDC_SOUNDONSTART);
  for (int id : {IDC_SOUNDFILE, IDC_PLAYSOUND, IDC_BROWSE}) EXPECT_TRUE(Enabled(id)) << id;

  // A path that names nothing: the play button gives the default sound and
  // returns at once.
  SetDlgItemTextA(hwnd, IDC_SOUNDFILE, "no-such-sound.wav");
  // Both tick counts are unsigned, so the difference below stays right even if the counter wraps
  // in between.
  const DWORD before = GetTickCount();
  Click(IDC_PLAYSOUND);
  EXPECT_LT(GetTickCount() - before, 1000u);

  // Sound is switched off again before saving, to show that the path is written even while its box
  // is disabled.
  Click(IDC_SOUNDONSTART);
  for (int id : {IDC_SOUNDFILE, IDC_PLAYSOUND, IDC_BROWSE}) EXPECT_FALSE(Enabled(id)) << id;
  // Longer than the box: it scrolls, and all of it is kept.
  const std::string path =
      "C:\\Program Files\\Quarro Mimbo\\Sounds\\A rather long folder name\\start.wav";
  SetDlgItemTextA(hwnd, IDC_SOUNDFILE, path.c_str());
  Click(IDC_ALWAYSHINT);
  Click(IDC_MODE_HIGHSCORE);
  // No WM_HSCROLL follows here: OK reads the position from the slider itself, so 17 is saved
  // without one.
  SendDlgItemMessageW(hwnd, IDC_SPEED, TBM_SETPOS, TRUE, 17);
  Click(IDC_LOOKAHEAD);
  EXPECT_TRUE(Checked(IDC_LOOKAHEAD));

  Click(IDOK);
  EXPECT_FALSE(IsWindow(hwnd));
  const std::string file = IniPath();
  // The colon belongs to the key name, since a line reads ThinkSpeed:=17 and the name ends at the
  // equals sign. The default -99 makes a missing key differ from a stored 0.
  auto readInt = [&](const char* section, const char* key) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, -99, file.c_str()));
  };
  EXPECT_EQ(readInt("SPEED", "ThinkSpeed:"), 17);
  EXPECT_EQ(readInt("SPEED", "LookAhead:"), 1);
  // AlwaysHint starts checked by default, so the single click above turned it off.
  EXPECT_EQ(readInt("GENERAL", "AlwaysHint:"), 0);
  EXPECT_EQ(readInt("GENERAL", "MinimizeToTray:"), 0);
  EXPECT_EQ(readInt("GENERAL", "AlwaysOnTop:"), 1);
  EXPECT_EQ(readInt("AUTO-PLAY", "AlwaysPlayAgain:"), 1);
  EXPECT_EQ(readInt("AUTO-PLAY", "PlayTime:"), 6);
  EXPECT_EQ(readInt("AUTO-PLAY", "highscore:"), 1);
  EXPECT_EQ(readInt("SOUND", "PlaySoundOnStart2:"), 0);
  char sound[512] = {};
  GetPrivateProfileStringA("SOUND", "SoundFile:", "?", sound, sizeof sound, file.c_str());
  EXPECT_EQ(std::string(sound), path);
  // Nothing else: four sections holding ten keys.
  char sections[512] = {};
  const DWORD n = GetPrivateProfileSectionNamesA(sections, sizeof sections, file.c_str());
  int keys = 0, sectionCount = 0;
  // The names come back as zero-terminated strings one after another, with an empty string at the
  // end. Stepping by the length plus one lands on the next name. The inner loop walks the key
  // lines of a section the same way.
  for (const char* s = sections; s < sections + n && *s != '\0'; s += std::strlen(s) + 1) {
    ++sectionCount;
    char lines[2048] = {};
    const DWORD m = GetPrivateProfileSectionA(s, lines, sizeof lines, file.c_str());
    for (const char* l = lines; l < lines + m && *l != '\0'; l += std::strlen(l) + 1) ++keys;
  }
  EXPECT_EQ(sectionCount, 4);
  // SPEED holds 2 keys, GENERAL 3, AUTO-PLAY 3 and SOUND 2.
  EXPECT_EQ(keys, 10);
}

// Every setting named in this file differs from its default, so each check after the Default click
// proves a change. AlwaysOnTop is absent from the file.
TEST_F(ProgramOptions, DefaultThenCancelWritesNothing) {
  const std::string ini =
      "[SPEED]\r\nThinkSpeed:=20\r\nLookAhead:=1\r\n[GENERAL]\r\nAlwaysHint:=0\r\nMinimizeToTray:="
      "1\r\n"
      "[AUTO-PLAY]\r\nAlwaysPlayAgain:=1\r\nPlayTime:=2\r\nhighscore:=1\r\n"
      "[SOUND]\r\nPlaySoundOnStart2:=1\r\nSoundFile:=ding.wav\r\n";
  Open(ini);
  EXPECT_EQ(Slider(), 20);
  EXPECT_TRUE(Checked(IDC_MODE_HIGHSCORE));
  EXPECT_TRUE(Checked(IDC_LOOKAHEAD));

  Click(IDC_DEFAULT);
  EXPECT_EQ(Slider(), 3);
  EXPECT_EQ(Caption(), "Intelligence - Play speed        3  ");
  EXPECT_TRUE(Checked(IDC_ALWAYSHINT));
  EXPECT_FALSE(Checked(IDC_MINIMIZETOTRAY));
  EXPECT_TRUE(Checked(IDC_ALWAYSONTOP));
  EXPECT_TRUE(Checked(IDC_PLAYAGAIN));
  EXPECT_EQ(ListSelection(), 6);
  EXPECT_FALSE(Checked(IDC_SOUNDONSTART));
  EXPECT_FALSE(Enabled(IDC_SOUNDFILE));
  EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_SOUNDFILE)), "Zendor.wav");
  EXPECT_TRUE(Checked(IDC_MODE_NORMAL));
  EXPECT_FALSE(Checked(IDC_MODE_HIGHSCORE));
  EXPECT_FALSE(Checked(IDC_LOOKAHEAD));

  Click(IDCANCEL);
  EXPECT_EQ(ReadFile(IniPath()), ini);
  // The globals still hold what the file gave: Default changed the controls alone, and Cancel
  // saved nothing.
  EXPECT_EQ(ThinkSpeed, 20);
  EXPECT_TRUE(LookAhead);
}

TEST_F(ProgramOptions, PlayStrengthIsAChoiceOfThreeBelowThePlayModeWithTheButtonsUnderIt) {
  Open("[SPEED]\r\nLookAhead:=2\r\n");
  const struct {
    int id;
    const char* text;
  } choices[] = {{IDC_QUICK, "Quick"}, {IDC_LOOKAHEAD, "Look ahead"}, {IDC_DEEPEST, "Deepest"}};
  for (const auto& c : choices) {
    const HWND button = GetDlgItem(hwnd, c.id);
    ASSERT_NE(button, nullptr) << c.text;
    EXPECT_EQ(WindowText(button), c.text);
    EXPECT_TRUE(Enabled(c.id)) << c.text;
    // With LookAhead 2 exactly one comparison expects a checked button, so this also proves that
    // the other two are clear.
    EXPECT_EQ(Checked(c.id), c.id == IDC_DEEPEST) << c.text;
    // The whole caption fits.
    SIZE ideal{};
    // The size starts at zero, which asks the button for the width and height its caption needs.
    // This message exists only in version 6 of the common controls.
    ASSERT_TRUE(SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    const RECT r = win32_test::ClientRectOf(hwnd, button);
    EXPECT_LE(ideal.cx, r.right - r.left) << c.text;
  }
  // A group of its own, reached by Tab at the choice made.
  EXPECT_TRUE(GetWindowLongW(GetDlgItem(hwnd, IDC_QUICK), GWL_STYLE) & WS_GROUP);
  EXPECT_TRUE(GetWindowLongW(GetDlgItem(hwnd, IDC_DEEPEST), GWL_STYLE) & WS_TABSTOP);
  // A choice clears the others.
  Click(IDC_LOOKAHEAD);
  EXPECT_TRUE(Checked(IDC_LOOKAHEAD));
  EXPECT_FALSE(Checked(IDC_DEEPEST));
  // A template's x, y, width and height in dialog units, each converted on
  // its own as the dialog manager does.
  auto units = [&](int x, int y, int width, int height) {
    // The width and height travel in the right and bottom fields and are added to the corner after
    // scaling. Scaling the far edge instead can round differently: at 7 pixels per 4 units, x 119
    // and width 51 give 208 + 89 = 297, while the edge at 170 would give 298.
    RECT r{x, y, width, height};
    MapDialogRect(hwnd, &r);
    return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
  };
  auto expectAt = [&](int id, RECT want) {
    const RECT got = win32_test::ClientRectOf(hwnd, GetDlgItem(hwnd, id));
    EXPECT_EQ(got.left, want.left) << id;
    EXPECT_EQ(got.top, want.top) << id;
    EXPECT_EQ(got.right, want.right) << id;
    EXPECT_EQ(got.bottom, want.bottom) << id;
  };
  // The controls above keep their places; the choice and the three buttons
  // are below them, and the dialog grew downward for them.
  expectAt(IDC_SPEED, units(37, 105, 140, 15));
  expectAt(IDC_MODE_NORMAL, units(19, 141, 38, 10));
  expectAt(IDC_MODE_HIGHSCORE, units(119, 141, 51, 10));
  expectAt(IDC_QUICK, units(19, 170, 40, 10));
  expectAt(IDC_LOOKAHEAD, units(79, 170, 56, 10));
  expectAt(IDC_DEEPEST, units(148, 170, 48, 10));
  expectAt(IDOK, units(23, 189, 50, 14));
  expectAt(IDC_DEFAULT, units(83, 189, 50, 14));
  expectAt(IDCANCEL, units(143, 189, 50, 14));
  RECT client{};
  GetClientRect(hwnd, &client);
  // The client area is 208 units high, 5 more than the lower edge of the buttons at 189 + 14 =
  // 203.
  EXPECT_EQ(client.bottom, units(0, 0, 214, 208).bottom);

  // Deepest is saved as 2, and Default goes back to quick.
  Click(IDC_DEEPEST);
  Click(IDC_DEFAULT);
  EXPECT_TRUE(Checked(IDC_QUICK));
  EXPECT_FALSE(Checked(IDC_DEEPEST));
  Click(IDC_DEEPEST);
  Click(IDOK);
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("SPEED", "LookAhead:", -99, IniPath().c_str())),
            2);
  // OK updates the running program's value as well as the file.
  EXPECT_EQ(LookAhead, 2);
}

// The message box OK shows, closed again by a timer inside its modal loop.
struct MessageSeen {
  static inline std::string text;
  static inline bool seen = false;
  static void CALLBACK Check(HWND, UINT, UINT_PTR id, DWORD) {
    const HWND box = FindWindowW(L"#32770", L"Quarro Mimbo");
    // The box may not be up yet; the timer keeps running and looks again at the next tick.
    if (box == nullptr) return;
    KillTimer(nullptr, id);
    seen = true;
    text = WindowText(GetDlgItem(box, 0xFFFF));
    // Posted, not sent, so this callback returns before the box handles its OK and closes.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
};

// Each case makes SaveSettings fail in its own way, then removes the cause and saves from the same
// open dialog. A line break in the path would split the value over two lines of the file.
TEST_F(ProgramOptions, ASaveThatCannotHappenSaysSoNamingTheFileAndStaysOpen) {
  const std::string ini = "[SPEED]\r\nThinkSpeed:=4\r\n[SOUND]\r\nPlaySoundOnStart2:=1\r\n";
  const struct {
    const char* what;
    bool readOnly;
    const char* soundFile;
  } cases[] = {
      {"read-only file", true, "Zendor.wav"},
      {"a sound path with a line break", false, "a\r\nb.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(ini);
    if (c.readOnly) {
      ASSERT_TRUE(SetFileAttributesA(IniPath().c_str(), FILE_ATTRIBUTE_READONLY));
    }
    SetDlgItemTextA(hwnd, IDC_SOUNDFILE, c.soundFile);
    MessageSeen::seen = false;
    // Started before the click, because Click does not return while the message box is open; the
    // box's own message loop delivers the timer.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, MessageSeen::Check);
    Click(IDOK);
    // Stops the timer if no box appeared; otherwise the callback has already stopped it.
    KillTimer(nullptr, timer);
    EXPECT_TRUE(MessageSeen::seen);
    EXPECT_NE(MessageSeen::text.find("could not be saved to " + IniPath()), std::string::npos)
        << MessageSeen::text;
    EXPECT_TRUE(IsWindow(hwnd));
    // Makes the file writable again, for the second OK and for the removal at the end of the
    // round.
    SetFileAttributesA(IniPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFile(IniPath()), ini);

    // Once the cause is gone, OK saves and closes.
    SetDlgItemTextA(hwnd, IDC_SOUNDFILE, "ding.wav");
    Click(IDOK);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_NE(ReadFile(IniPath()).find("SoundFile:=ding.wav"), std::string::npos);
    // SetUp and TearDown run once for the whole test, so each round clears its own dialog and file
    // before the next one opens.
    dialog.reset();
    std::filesystem::remove(IniPath());
  }
}

}  // namespace
