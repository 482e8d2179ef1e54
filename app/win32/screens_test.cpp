// Not a test: writes the pictures of docs/screens/ from the real windows.
//   MIMBO_SCREENS_DIR=... app_win32_test.exe --gtest_also_run_disabled_tests
//       --gtest_filter=*WriteScreens*
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/win32/main_dialog.h"
#include "app/win32/support_library.h"
#include "game/window_image.h"
#include "res/resource_ids.h"
#include "settings/settings.h"
#include "tests/win32_support/win32_support.h"
#include "ui/win32/program_options.h"

namespace {

using win32_test::PumpFor;

void Shoot(HWND hwnd, const std::string& dir, const char* name) {
  const auto image = win32_test::CaptureWindow(hwnd);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->WriteBmp(dir + "\\" + name + ".bmp"));
}

template <class D>
void ShootDialog(D& d, HWND owner, int x, int y, const std::string& dir, const char* name) {
  ASSERT_TRUE(d.Create(owner));
  SetWindowPos(d.Handle(), HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
  ShowWindow(d.Handle(), SW_SHOW);
  SetForegroundWindow(d.Handle());
  PumpFor(400);
  Shoot(d.Handle(), dir, name);
  d.End(IDCANCEL);
  PumpFor(100);
}

TEST(Screens, DISABLED_WriteScreens) {
  const char* dir = std::getenv("MIMBO_SCREENS_DIR");
  ASSERT_NE(dir, nullptr);
  win32_test::TheDesktop();
  ResetSettingsToDefaults();
  CBaseTemplateDlg main;
  ASSERT_TRUE(main.Create(nullptr));
  const HWND hwnd = main.Handle();
  SetWindowPos(hwnd, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(hwnd, SW_SHOW);
  PumpFor(800);
  Shoot(hwnd, dir, "main-no-game");
  // The longest status a stop leaves in pane 0 (the monitor held off).
  CurrentDesktop().KillTimer(104);
  main.SetStatusPane(0, "Stopped: no progress");
  PumpFor(300);
  Shoot(hwnd, dir, "main-stopped");

  // A board of the reference game, read from its picture, and the engine's
  // move for it, handed to the window as the play cycle would.
  CxImage picture;
  ASSERT_TRUE(quarro::RenderWindowImage(quarro::Game(11), quarro::View{}, &picture));
  GameSnapshot = std::make_unique<CxImage>(picture);
  GameScreen reader(0);
  ScreenState = FindAnchor(0, {0, 0, picture.Width() - 1, picture.Height() - 1}, &reader.anchor);
  MatchTolerance = kDefaultMatchTolerance;
  reader.SetItemRects();
  const BoardText text = reader.ReadCapture();
  Engine::LoadBoard(text);
  const Engine::Move move = Engine::FindBestMove();
  CurrentDesktop().KillTimer(104);  // no monitoring over the staged board
  main.SetBoardText(text);
  main.SetHint({move.from, move.to});
  main.SetStatusPane(0, "Monitoring game...");
  main.SetStatusPane(2, "Games: 3");
  main.SetStatusPane(3, "HiScore: 1250");
  main.SetStatusPane(4, "Tokens: 311");
  PumpFor(300);
  Shoot(hwnd, dir, "main-board-hint");

  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_COLLAPSE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_COLLAPSE)));
  PumpFor(300);
  Shoot(hwnd, dir, "main-collapsed");
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_COLLAPSE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_COLLAPSE)));
  PumpFor(100);

  CProgramOptions options;
  ShootDialog(options, hwnd, 300, 40, dir, "options");
  CAboutDlg about;
  ShootDialog(about, hwnd, 300, 40, dir, "about");
  BugReportDialog report(main.CollectBugReport(), GameSnapshot.get());
  ShootDialog(report, hwnd, 300, 40, dir, "bug-report");
  InstructionsDialog instructions;
  ShootDialog(instructions, hwnd, 300, 40, dir, "instructions");
}

}  // namespace
