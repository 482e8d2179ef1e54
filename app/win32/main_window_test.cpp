// The main window as the user sees it, under the real window system: its
// template, menus, placements, the pixels on screen, hover, collapse, tray
// and the bug report window.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/bug_report.h"
#include "app/play_cycle.h"
#include "app/web_addresses.h"
#include "app/win32/main_dialog.h"
#include "app/win32/startup.h"
#include "app/win32/support_library.h"
#include "game/window_image.h"
#include "platform/win32/win32_text.h"
#include "res/resource_ids.h"
#include "screen/activity_log.h"
#include "settings/program_path.h"
#include "settings/settings.h"
#include "tests/win32_support/win32_support.h"
#include "ui/skin_layout.h"

// After <windows.h>.
#include <commctrl.h>

namespace {

using win32_test::CaptureClient;
using win32_test::ClientRectOf;
using win32_test::CountDifferences;
using win32_test::PumpFor;
using win32_test::PumpUntil;
using win32_test::WindowText;

constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 24;

// Reads a capture as `mimbo read` does: the board text a bug report holds.
// (A game screen drops GameSnapshot when it goes.)
BoardText ReadPicture(const CxImage& picture) {
  GameSnapshot = std::make_unique<CxImage>(picture);
  const int w = picture.Width(), h = picture.Height();
  GameScreen screen(0);
  ScreenState = FindAnchor(0, {0, 0, w - 1, h - 1}, &screen.anchor);
  MatchTolerance = kDefaultMatchTolerance;
  if (ScreenState == 0) return BoardText(kBoardTextLength, '.');
  screen.SetItemRects();
  return screen.ReadCapture();
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    win32_test::TheDesktop();
    // No settings file: every setting at its default.
    std::filesystem::remove(GetProgramFolder() + "\\Zendor.ini");
    ResetSettingsToDefaults();
    ResetGameScreenState();
    ResetPlayCycleState();
    dialog = std::make_unique<CBaseTemplateDlg>();
    ASSERT_TRUE(dialog->Create(nullptr));
    hwnd = dialog->Handle();
    SetWindowPos(hwnd, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    UpdateWindow(hwnd);
    PumpFor(300);
  }
  void TearDown() override {
    dialog.reset();
    PumpFor(50);
  }

  RECT Control(int id) const { return ClientRectOf(hwnd, GetDlgItem(hwnd, id)); }

  // The button's on-screen picture compared with bitmap id.
  int ButtonDifferences(int buttonId, int bitmapId) {
    const RECT r = Control(buttonId);
    const auto shown = CaptureClient(hwnd, r.left, r.top, kButtonWidth, kButtonHeight);
    if (!shown) return -1;
    return CountDifferences(*shown, 0, 0, bitmapId, 0, 0, kButtonWidth, kButtonHeight);
  }

  bool ButtonShows(int buttonId, int bitmapId) {
    return PumpUntil([&] { return ButtonDifferences(buttonId, bitmapId) == 0; }, 2000);
  }

  std::unique_ptr<CBaseTemplateDlg> dialog;
  HWND hwnd = nullptr;
};

TEST_F(MainWindow, TemplateCaptionMenusAndStartupPlacements) {
  EXPECT_EQ(WindowText(hwnd), "Quarro Mimbo 4.3 - Pogo version");
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 228);
  EXPECT_EQ(client.bottom, 330);

  struct Placement {
    int id;
    RECT rect;
    const char* caption;
  };
  const Placement placements[] = {
      {1003, {119, 260, 119 + 76, 260 + 24}, "AutoPlay"},
      {1004, {38, 260, 38 + 76, 260 + 24}, "Show Hint"},
      {1005, {38, 286, 38 + 76, 286 + 24}, "Play Hint"},
      {1006, {119, 286, 119 + 76, 286 + 24}, "Collapse"},
      {1010, {228 - 75, 330 - 17, 228 - 75 + 71, 330 - 17 + 14}, ""},
  };
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.id);
    const RECT r = Control(p.id);
    EXPECT_EQ(r.left, p.rect.left);
    EXPECT_EQ(r.top, p.rect.top);
    EXPECT_EQ(r.right, p.rect.right);
    EXPECT_EQ(r.bottom, p.rect.bottom);
    EXPECT_EQ(WindowText(GetDlgItem(hwnd, p.id)), p.caption);
  }
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, 1010)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, 1011)));
  EXPECT_EQ(WindowText(GetDlgItem(hwnd, 1011)), "TEST");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(hwnd, 1009)));
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // Menu bar 129 and tray menu 137: (position, id or 0 for a separator, text).
  struct Item {
    int id;
    const char* text;
  };
  auto expectMenu = [](HMENU menu, const char* title, HMENU bar, int index,
                       std::initializer_list<Item> items) {
    SCOPED_TRACE(title);
    if (bar != nullptr) {
      char name[64] = {};
      GetMenuStringA(bar, static_cast<UINT>(index), name, sizeof name, MF_BYPOSITION);
      EXPECT_STREQ(name, title);
    }
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(items.size()));
    int i = 0;
    for (const Item& item : items) {
      char text[64] = {};
      GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      if (item.id == 0) {
        EXPECT_TRUE(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR);
      } else {
        EXPECT_EQ(static_cast<int>(GetMenuItemID(menu, i)), item.id);
        EXPECT_STREQ(text, item.text);
      }
      ++i;
    }
  };
  const HMENU bar = GetMenu(hwnd);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  expectMenu(GetSubMenu(bar, 0), "Options", bar, 0,
             {{32771, "Program options"}, {0, ""}, {32772, "Request a feature"}});
  expectMenu(GetSubMenu(bar, 1), "Rooms", bar, 1, {{32778, "Pogo"}});
  expectMenu(GetSubMenu(bar, 2), "Help", bar, 2,
             {{32774, "About Quarro Mimbo"},
              {0, ""},
              {32775, "Website"},
              {32781, "Instructions"},
              {0, ""},
              {32777, "&Submit a bug report"}});
  const HMENU tray = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(137));
  ASSERT_NE(tray, nullptr);
  expectMenu(GetSubMenu(tray, 0), "tray", nullptr, 0,
             {{32789, "Restore"}, {0, ""}, {32791, "Options"}, {0, ""}, {ID_APP_EXIT, "Exit"}});
  DestroyMenu(tray);

  // Icon 128 as the window's big and small icon.
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(MainWindow, ScreenShowsSkinButtonsAndGameNotFound) {
  // No game on this desktop: the monitor says so in pane 0.
  ASSERT_TRUE(PumpUntil([&] { return dialog->StatusText(0) == "Game Not Found"; }));
  EXPECT_EQ(dialog->StatusText(2), "Games: 0");
  // There are five panes only.
  EXPECT_FALSE(dialog->SetStatusText(5, "nowhere"));
  EXPECT_EQ(dialog->StatusText(5), "");
  // The panes sit on the skin's status strip whether or not opening the
  // window had to resize it (with Tahoma the template is the skin's size).
  EXPECT_EQ(dialog->StatusRects(), StatusPaneRects(228, 330));
  PumpFor(200);
  const auto shown = CaptureClient(hwnd, 0, 0, 228, 330);
  ASSERT_TRUE(shown);
  // Skin where nothing covers it: the frame around the board, the shelf's
  // left end, the gap between the buttons, the far end of the status strip.
  struct Area {
    int x, y, w, h;
  };
  for (const Area& a :
       {Area{0, 0, 228, 5}, Area{0, 250, 38, 60}, Area{114, 255, 5, 55}, Area{200, 313, 28, 3}}) {
    EXPECT_EQ(CountDifferences(*shown, a.x, a.y, 156, a.x, a.y, a.w, a.h), 0) << a.x << "," << a.y;
  }
  // The board display shows its background: the skin from (8, 5) on.
  EXPECT_EQ(CountDifferences(*shown, 8, 5, 156, 8, 5, 212, 204), 0);
  // The four buttons with their normal looks.
  EXPECT_EQ(CountDifferences(*shown, 119, 260, 150, 0, 0, 76, 24), 0);
  EXPECT_EQ(CountDifferences(*shown, 38, 260, 147, 0, 0, 76, 24), 0);
  EXPECT_EQ(CountDifferences(*shown, 38, 286, 144, 0, 0, 76, 24), 0);
  EXPECT_EQ(CountDifferences(*shown, 119, 286, 138, 0, 0, 76, 24), 0);
  // Pane 0 (9, h - 15 on) carries black text, pane 1 is empty skin.
  int ink = 0;
  for (int y = 330 - 15; y < 330; ++y) {
    for (int x = 9; x < 120; ++x) ink += win32_test::PixelAt(*shown, x, y) == 0 ? 1 : 0;
  }
  EXPECT_GT(ink, 30);
  EXPECT_EQ(CountDifferences(*shown, 228 - 59, 330 - 15, 156, 228 - 59, 330 - 15, 59, 15), 0);
}

TEST_F(MainWindow, HoverShowsHoverImageOnRealMouseMove) {
  const RECT r = Control(1003);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(hwnd, &centre);
  POINT away{40 + 300, 40 + 300};
  // Real mouse input, as the user's mouse gives it.
  MoveCursorTo(away.x, away.y);
  PumpFor(100);
  ASSERT_TRUE(ButtonShows(1003, 150));
  MoveCursorTo(centre.x, centre.y);
  EXPECT_TRUE(ButtonShows(1003, 151));
  EXPECT_TRUE(dialog->Button(1003).Hover());
  // Off the button over our own window (the capture sees that move), then away.
  POINT skin{20, 20};
  ClientToScreen(hwnd, &skin);
  MoveCursorTo(skin.x, skin.y);
  EXPECT_TRUE(ButtonShows(1003, 150));
  MoveCursorTo(away.x, away.y);
  EXPECT_FALSE(dialog->Button(1003).Hover());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MainWindow, PlayingShowsStopLookAndDisablesHints) {
  // What the play cycle asks for when auto-play starts and stops.
  PlayView& view = *dialog;
  view.ShowPlaying(true);
  EXPECT_TRUE(ButtonShows(1003, 153));
  EXPECT_TRUE(ButtonShows(1004, 163));
  EXPECT_TRUE(ButtonShows(1005, 162));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, 1004)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, 1005)));
  view.ShowPlaying(false);
  EXPECT_TRUE(ButtonShows(1003, 150));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, 1004)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, 1005)));

  // Without a game the AutoPlay button cannot start auto-play.
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, 1003)));
  PumpFor(100);
  EXPECT_EQ(PlayActive, 0);
  EXPECT_TRUE(ButtonShows(1003, 150));
}

TEST_F(MainWindow, CollapseThenExpandReturnsEveryRectangle) {
  RECT window{};
  GetWindowRect(hwnd, &window);
  std::array<RECT, 4> buttons{};
  for (int i = 0; i < 4; ++i) buttons[i] = Control(1003 + i);

  SendMessageW(GetDlgItem(hwnd, 1006), BM_CLICK, 0, 0);
  PumpFor(100);
  RECT collapsed{};
  GetWindowRect(hwnd, &collapsed);
  EXPECT_EQ(collapsed.bottom - collapsed.top, window.bottom - window.top - 251);
  EXPECT_EQ(collapsed.top, window.top);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Control(1003 + i).top, buttons[i].top - 251);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, 1009)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, 1004)));
  EXPECT_EQ(WindowText(GetDlgItem(hwnd, 1006)), "Expand");
  EXPECT_TRUE(ButtonShows(1006, 141));
  // The collapsed window shows the skin from row 251: the shelf's left end.
  {
    const auto shown = CaptureClient(hwnd, 0, 0, 38, 40);
    ASSERT_TRUE(shown);
    EXPECT_EQ(CountDifferences(*shown, 0, 0, 156, 0, 251, 38, 40), 0);
  }
  EXPECT_EQ(dialog->StatusRects()[0].top, 330 - 251 - 15);

  SendMessageW(GetDlgItem(hwnd, 1006), BM_CLICK, 0, 0);
  PumpFor(100);
  RECT expanded{};
  GetWindowRect(hwnd, &expanded);
  EXPECT_TRUE(EqualRect(&expanded, &window));
  for (int i = 0; i < 4; ++i) {
    const RECT now = Control(1003 + i);
    EXPECT_TRUE(EqualRect(&now, &buttons[i])) << 1003 + i;
  }
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(hwnd, 1009)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, 1004)));
  EXPECT_EQ(WindowText(GetDlgItem(hwnd, 1006)), "Collapse");
  EXPECT_TRUE(ButtonShows(1006, 138));
}

TEST_F(MainWindow, AboutBoxShowsItsTextsAndAHandOverItsLinks) {
  CAboutDlg about;
  ASSERT_TRUE(about.Create(hwnd));
  const HWND box = about.Handle();
  SetWindowPos(box, HWND_TOPMOST, 300, 300, 0, 0, SWP_NOSIZE);
  ShowWindow(box, SW_SHOW);
  SetForegroundWindow(box);
  PumpFor(200);
  EXPECT_EQ(WindowText(box), "About Quarro Mimbo");
  EXPECT_EQ(WindowText(GetDlgItem(box, IDC_ABOUT_TITLE)), "Quarro Mimbo 4.3 - Pogo version");
  EXPECT_EQ(WindowText(GetDlgItem(box, IDC_ABOUT_WEBSITE)), web::kWebsite);
  EXPECT_EQ(WindowText(GetDlgItem(box, IDC_ABOUT_CONTACT)), web::kContactEmail);
  for (int id : {IDC_ABOUT_COPYING, IDC_ABOUT_TRADEMARKS}) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(box, id, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    EXPECT_EQ(font.lfHeight, 11) << id;
    EXPECT_EQ(font.lfWidth, 5) << id;
    EXPECT_EQ(font.lfWeight, 200) << id;
  }
  const HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
  // A hand's mouse keeps moving: a move the box was not yet ready for (a
  // loaded machine) is followed by another a pixel on.
  auto hover = [&](const RECT& r, const std::function<bool()>& shows) {
    for (int i = 0; i < 6; ++i) {
      MoveCursorTo(r.left + 10 + i % 2, (r.top + r.bottom) / 2);
      if (PumpUntil(shows, 500)) return true;
    }
    return false;
  };
  RECT link{};
  GetWindowRect(GetDlgItem(box, IDC_ABOUT_WEBSITE), &link);
  EXPECT_TRUE(hover(link, [&] { return GetCursor() == hand; }));
  RECT title{};
  GetWindowRect(GetDlgItem(box, IDC_ABOUT_TITLE), &title);
  EXPECT_TRUE(hover(title, [&] { return GetCursor() != hand; }));
}

// Whether the shell holds our tray icon: only an existing icon can change.
bool ShellHasTrayIcon(HWND hwnd) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = hwnd;
  data.uID = TRAY_ICON_ID;
  data.uFlags = NIF_TIP;
  wcscpy_s(data.szTip, L"Quarro Mimbo");
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST_F(MainWindow, MinimizeToTrayHidesAndRestoreRemovesTheIcon) {
  MinimizeToTray = false;
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  PumpFor(300);
  EXPECT_FALSE(dialog->TrayIconShown());
  EXPECT_FALSE(ShellHasTrayIcon(hwnd));
  ShowWindow(hwnd, SW_RESTORE);
  PumpFor(100);

  MinimizeToTray = true;
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd); }));
  EXPECT_TRUE(dialog->TrayIconShown());
  EXPECT_TRUE(ShellHasTrayIcon(hwnd));
  // Minimizing again while in the tray adds nothing.
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  PumpFor(300);
  EXPECT_TRUE(dialog->TrayIconShown());

  // A double-click on the icon brings the window back and takes the icon away.
  SendMessageW(hwnd, WM_TRAY_CALLBACK, TRAY_ICON_ID, WM_LBUTTONDBLCLK);
  PumpFor(100);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_FALSE(dialog->TrayIconShown());
  EXPECT_FALSE(ShellHasTrayIcon(hwnd));

  // A right click on the icon opens the tray menu (closed again here).
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(PumpUntil([&] { return dialog->TrayIconShown(); }));
  static bool menuSeen;
  menuSeen = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    if (FindWindowW(L"#32768", nullptr) == nullptr) return;
    KillTimer(nullptr, id);
    menuSeen = true;
    EndMenu();
  });
  SendMessageW(hwnd, WM_TRAY_CALLBACK, TRAY_ICON_ID, WM_RBUTTONDOWN);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(menuSeen);
  EXPECT_TRUE(dialog->TrayIconShown());

  // Closing from the tray takes the icon along too.
  const HWND closed = hwnd;
  SendMessageW(hwnd, WM_COMMAND, ID_APP_EXIT, 0);
  PumpFor(100);
  EXPECT_FALSE(IsWindow(closed));
  EXPECT_FALSE(ShellHasTrayIcon(closed));
}

// The shell's own copy of our icon, added or taken away behind the
// program's back: a shell that restarted (no icon), or one that refuses an
// add (Wine's refuses a second icon with the same window and id).
bool ShellIcon(HWND hwnd, DWORD what) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = hwnd;
  data.uID = TRAY_ICON_ID;
  return Shell_NotifyIconW(what, &data) != FALSE;
}

TEST_F(MainWindow, TrayIconRefusedKeepsTheWindowAndIsBackAfterTheShellRestarts) {
  MinimizeToTray = true;
  // The shell refuses the icon: the window stays, minimized, on the taskbar.
  ASSERT_TRUE(ShellIcon(hwnd, NIM_ADD));
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  PumpFor(400);
  EXPECT_FALSE(dialog->TrayIconShown());
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(IsIconic(hwnd));
  ASSERT_TRUE(ShellIcon(hwnd, NIM_DELETE));
  ShowWindow(hwnd, SW_RESTORE);
  PumpFor(100);

  // In the tray; the shell restarts and has lost the icon: it comes back.
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd); }));
  ASSERT_TRUE(dialog->TrayIconShown());
  ASSERT_TRUE(ShellIcon(hwnd, NIM_DELETE));
  EXPECT_FALSE(ShellHasTrayIcon(hwnd));
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  SendMessageW(hwnd, taskbarCreated, 0, 0);
  EXPECT_TRUE(ShellHasTrayIcon(hwnd));
  EXPECT_TRUE(dialog->TrayIconShown());
  EXPECT_FALSE(IsWindowVisible(hwnd));

  // The restarted shell will not take it: the window comes back instead.
  SendMessageW(hwnd, taskbarCreated, 0, 0);  // the icon is still there: refused
  PumpFor(100);
  EXPECT_FALSE(dialog->TrayIconShown());
  EXPECT_TRUE(IsWindowVisible(hwnd));
  ShellIcon(hwnd, NIM_DELETE);
}

// A real double-click on a picture button gives a click and then a
// double-click notification, not two clicks; the double-click is no second
// press. (With a game, the end-to-end test shows AutoPlay staying on.)
TEST_F(MainWindow, RealDoubleClickOnAPictureButtonIsOnePress) {
  static std::vector<std::pair<int, int>> seen;  // (id, notification) as the dialog got them
  seen.clear();
  SetWindowSubclass(
      hwnd,
      [](HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) -> LRESULT {
        if (msg == WM_COMMAND && LOWORD(wp) == IDC_AUTOPLAY)
          seen.emplace_back(LOWORD(wp), HIWORD(wp));
        return DefSubclassProc(w, msg, wp, lp);
      },
      1, 0);
  const RECT r = Control(IDC_AUTOPLAY);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(hwnd, &centre);
  MoveCursorTo(centre.x, centre.y);
  PumpFor(100);
  Desktop& desktop = CurrentDesktop();
  for (int i = 0; i < 2; ++i) {
    MouseInput m;
    m.flags = mouse_flags::LeftDown;
    desktop.SendInput(Input::Mouse(m));
    m.flags = mouse_flags::LeftUp;
    desktop.SendInput(Input::Mouse(m));
  }
  PumpFor(400);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{IDC_AUTOPLAY, BN_CLICKED},
                                                    {IDC_AUTOPLAY, BN_DOUBLECLICKED}}));

  // The Collapse button moves away under a second click; its notification
  // alone must not toggle it back.
  SendMessageW(GetDlgItem(hwnd, IDC_COLLAPSE), BM_CLICK, 0, 0);
  PumpFor(100);
  ASSERT_FALSE(dialog->Expanded());
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_COLLAPSE, BN_DOUBLECLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_COLLAPSE)));
  PumpFor(100);
  EXPECT_FALSE(dialog->Expanded());
}

TEST_F(MainWindow, AnotherMonitorScaleKeepsEveryPixelAndTakesTheSuggestedPlace) {
  RECT before{}, clientBefore{};
  GetWindowRect(hwnd, &before);
  GetClientRect(hwnd, &clientBefore);
  std::array<RECT, 5> controls{};
  for (int i = 0; i < 4; ++i) controls[i] = Control(1003 + i);
  controls[4] = Control(IDC_DISPLAY);
  const auto panes = dialog->StatusRects();
  const int width = before.right - before.left, height = before.bottom - before.top;

  // What Windows sends on reaching a monitor at 150 %.
  RECT suggested{200, 150, 200 + width * 3 / 2, 150 + height * 3 / 2};
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  PumpFor(200);
  RECT after{};
  GetWindowRect(hwnd, &after);
  EXPECT_EQ(after.left, 200);
  EXPECT_EQ(after.top, 150);
  RECT clientAfter{};
  GetClientRect(hwnd, &clientAfter);
  EXPECT_TRUE(EqualRect(&clientAfter, &clientBefore));
  for (int i = 0; i < 5; ++i) {
    const RECT now = i < 4 ? Control(1003 + i) : Control(IDC_DISPLAY);
    EXPECT_TRUE(EqualRect(&now, &controls[i])) << i;
  }
  EXPECT_EQ(dialog->StatusRects(), panes);
  // The skin's left edge and the buttons' pictures, where they were.
  RedrawWindow(hwnd, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpFor(100);
  const auto shown = CaptureClient(hwnd, 0, 0, 8, 200);
  ASSERT_TRUE(shown);
  EXPECT_EQ(CountDifferences(*shown, 0, 0, 156, 0, 0, 8, 200), 0);
  EXPECT_TRUE(ButtonShows(1006, 138));
  EXPECT_TRUE(ButtonShows(1004, 147));
}

// What the bug report command showed while its window was open.
struct WhileReportOpen {
  static inline CBaseTemplateDlg* dialog = nullptr;
  static inline std::string pane3;
  static inline bool found = false;
  static void CALLBACK Check(HWND, UINT, UINT_PTR id, DWORD) {
    const HWND report = FindWindowW(L"libBRDlg", L"Send Bug Report");
    if (report == nullptr) return;
    KillTimer(nullptr, id);
    found = true;
    pane3 = dialog->StatusText(3);
    PostMessageW(report, WM_COMMAND, IDCANCEL, 0);
  }
};

TEST_F(MainWindow, BugReportCommandShowsTheScreenInPane3WhileOpen) {
  ScreenState = 3;
  dialog->Screen().anchor = Point{412, 230};
  WhileReportOpen::dialog = dialog.get();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, WhileReportOpen::Check);
  // Runs the report window modally until the timer closes it.
  SendMessageW(hwnd, WM_COMMAND, ID_BUG_REPORT, 0);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(WhileReportOpen::found);
  EXPECT_EQ(WhileReportOpen::pane3, "Screen: 3:412,230");
  EXPECT_EQ(dialog->StatusText(3), " ");
  EXPECT_EQ(FindWindowW(L"libBRDlg", L"Send Bug Report"), nullptr);
}

TEST_F(MainWindow, BugReportWindowSavesTheCaptureTheProgramRead) {
  // A board as the program would have captured and read it.
  CxImage picture;
  ASSERT_TRUE(quarro::RenderWindowImage(quarro::Game(11), quarro::View{}, &picture));
  const BoardText read = ReadPicture(picture);
  ASSERT_EQ(ScreenState, 3);
  dialog->SetBoardText(read);
  GameSnapshot = std::make_unique<CxImage>(picture);

  BugReportDialog report(dialog->CollectBugReport(), GameSnapshot.get());
  ASSERT_TRUE(report.Create(hwnd));
  ShowWindow(report.Handle(), SW_SHOW);
  PumpFor(100);
  const HWND found = FindWindowW(L"libBRDlg", L"Send Bug Report");
  ASSERT_EQ(found, report.Handle());
  EXPECT_TRUE(BugReportWindowOpen());
  // It shows what it will save.
  EXPECT_NE(WindowText(GetDlgItem(found, IDC_BR_TEXT)).find("ScreenState: 3"), std::string::npos);

  SendMessageW(GetDlgItem(found, IDC_BR_SAVE), BM_CLICK, 0, 0);
  PumpFor(50);
  const std::string folder = report.SavedFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(WindowText(GetDlgItem(found, IDC_BR_RESULT)).find(folder), std::string::npos);
  EXPECT_EQ(folder.rfind(GetProgramFolder(), 0), 0u);

  // The program's own capture may change meanwhile; the report keeps its copy.
  GameSnapshot.reset();
  CxImage saved;
  ASSERT_TRUE(saved.ReadBmp(folder + "\\" + kBugReportSnapshot)) << saved.LastError();
  EXPECT_EQ(ReadPicture(saved), read);

  std::stringstream content;
  {
    std::ifstream text(folder + "\\" + kBugReportText);
    content << text.rdbuf();
  }
  for (const std::string& line :
       std::vector<std::string>{"Quarro Mimbo 4.3", "ScreenState: 3", "Board: " + read,
                                "ThinkSpeed:=3", "pane 2: Games: 0", "Game window: none found"}) {
    EXPECT_NE(content.str().find(line), std::string::npos) << line;
  }
  std::filesystem::remove_all(folder);
  GameSnapshot.reset();
}

// A bug report saved into a folder whose name is not ASCII, as the program's
// own folder may be ("C:\Users\Zoë\..."): both files land there.
TEST(BugReportOnWindows, SavesIntoAFolderWhoseNameIsNotAscii) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"mimbo-report-Zo\u00eb-\u6771\u4eac";
  for (const wchar_t* name : {L"\\report.txt", L"\\snapshot.bmp"}) {
    DeleteFileW((folder + name).c_str());
  }
  RemoveDirectoryW(folder.c_str());
  CxImage picture;
  ASSERT_TRUE(picture.Create(4, 3, 24));
  BugReportInfo info;
  info.boardText = BoardText(kBoardTextLength, '.');
  ASSERT_TRUE(SaveBugReport(win32::Narrow(folder), info, &picture));
  for (const wchar_t* name : {L"\\report.txt", L"\\snapshot.bmp"}) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW((folder + name).c_str(), GetFileExInfoStandard, &data));
    EXPECT_GT(data.nFileSizeLow, 0u);
    DeleteFileW((folder + name).c_str());
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

namespace {

// `--log FILE` that cannot be opened: pane 0 says so when the window opens,
// whole within the pane, and the program runs on without the file.
TEST(StartNotice, LogThatCannotBeOpenedIsSaidInPaneZero) {
  win32_test::TheDesktop();
  std::filesystem::remove(GetProgramFolder() + "\\Zendor.ini");
  ResetSettingsToDefaults();
  ResetGameScreenState();
  ResetPlayCycleState();
  TakeStartNotice();
  ApplyCommandLine({"--log", "C:\\no such folder\\deeper\\mimbo.log"});
  EXPECT_FALSE(Activity().IsOpen());

  auto dialog = std::make_unique<CBaseTemplateDlg>();
  ASSERT_TRUE(dialog->Create(nullptr));
  const HWND hwnd = dialog->Handle();
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  PumpFor(300);
  EXPECT_EQ(dialog->StatusText(0), kLogNotOpened);

  // It and the other texts of the play cycle's own are whole within pane 0.
  const HDC dc = GetDC(hwnd);
  const HFONT font = CreateFontA(kStatusFontHeight, 0, 0, 0, kStatusFontWeight, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kStatusFontFace);
  const HGDIOBJ old = SelectObject(dc, font);
  const auto pane = dialog->StatusRects()[0];
  for (const std::string& text :
       {std::string(kLogNotOpened), std::string(kBoardUnreadable), std::string(kSettingZoom),
        std::string(kPageDoesNotFit), WithPageScale("Monitoring game...", 150),
        WithPageScale("Playing...", 117)}) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    EXPECT_GT(size.cx, 0) << text;
    EXPECT_LE(size.cx, pane.right - pane.left)
        << text << ": pane 0 is " << pane.right - pane.left << " wide";
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(hwnd, dc);
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

}  // namespace
