// The main window with the reference game's window on the same desktop: it
// finds the game, mirrors its board, and AutoPlay plays it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/win32/main_dialog.h"
#include "res/resource_ids.h"
#include "settings/program_path.h"
#include "settings/settings.h"
#include "tests/win32_support/win32_support.h"

namespace {

using win32_test::PumpFor;
using win32_test::PumpUntil;

// quarro-game.exe, started with a log of what the game saw.
class RunningGame {
 public:
  RunningGame() {
    log_ = win32_test::ExeFolder() + L"game-play-test.log";
    DeleteFileW(log_.c_str());
    started_ = game_.Start(L"\"" + win32_test::ExeFolder() +
                           L"..\\..\\game\\win32\\quarro-game.exe\" --seed 5 "
                           L"--pos 20,20 --log \"" +
                           log_ + L"\"");
  }
  ~RunningGame() {
    game_.Stop();
    DeleteFileW(log_.c_str());
  }
  bool Started() const { return started_; }
  // Lines of the game's log that start with prefix.
  int CountLines(const std::string& prefix) const {
    return static_cast<int>(
        win32_test::LinesStartingWith(win32_test::ReadLines(log_), prefix).size());
  }

 private:
  std::wstring log_;
  win32_test::Process game_;
  bool started_ = false;
};

TEST(MainWindowWithGame, FindsTheGameMirrorsItsBoardAndAutoPlayPlays) {
  win32_test::TheDesktop();
  std::filesystem::remove(GetProgramFolder() + "\\Zendor.ini");
  ResetSettingsToDefaults();
  ResetGameScreenState();
  ResetPlayCycleState();
  RunningGame game;
  ASSERT_TRUE(game.Started());
  ASSERT_TRUE(
      PumpUntil([] { return FindWindowW(L"Chrome_WidgetWin_1", nullptr) != nullptr; }, 15000));

  CBaseTemplateDlg dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  const HWND hwnd = dialog.Handle();
  SetWindowPos(hwnd, nullptr, 950, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(hwnd, SW_SHOW);

  // Found and read: the display shows the game's board with the hint.
  ASSERT_TRUE(PumpUntil([&] { return dialog.StatusText(0) == "Monitoring game..."; }, 20000))
      << dialog.StatusText(0);
  ASSERT_TRUE(PumpUntil([&] {
    const BoardText& t = dialog.LastBoardText();
    return t.size() >= 100 && t.find_first_not_of('.') < 100;
  }));
  PumpFor(300);
  const auto shown = win32_test::CaptureClient(hwnd, 8, 5, 212, 204);
  ASSERT_TRUE(shown);
  EXPECT_GT(win32_test::CountDifferences(*shown, 0, 0, 156, 8, 5, 212, 204), 2000);

  // AutoPlay: the Stop look, no hint buttons, and moves arrive in the game.
  const int movesBefore = game.CountLines("move ");
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_AUTOPLAY, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_AUTOPLAY)));
  EXPECT_EQ(PlayActive, 1);
  EXPECT_TRUE(PumpUntil([&] {
    const RECT r = win32_test::ClientRectOf(hwnd, GetDlgItem(hwnd, IDC_AUTOPLAY));
    const auto button = win32_test::CaptureClient(hwnd, r.left, r.top, 76, 24);
    return button && win32_test::CountDifferences(*button, 0, 0, 153, 0, 0, 76, 24) == 0;
  }));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_SHOWHINT)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_PLAYHINT)));
  EXPECT_TRUE(PumpUntil([&] { return game.CountLines("move ") >= movesBefore + 2; }, 30000));

  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_AUTOPLAY, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_AUTOPLAY)));
  EXPECT_EQ(PlayActive, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, IDC_SHOWHINT)));
}

}  // namespace
