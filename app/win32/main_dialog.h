// The main window: the skinned dialog 102 with the board display, the four
// picture buttons, the status line, the menus and the tray icon. It owns the
// engine, the game screen and the board display, and the play cycle drives it
// through PlayView.
#pragma once

#include <memory>
#include <string>

#include "app/bug_report.h"
#include "app/play_cycle.h"
#include "app/play_view.h"
#include "engine/engine.h"
#include "screen/game_screen.h"
#include "ui/mimbo_display.h"
#include "ui/win32/display_control.h"
#include "ui/win32/skin_controls.h"

#include <shellapi.h>

class CBaseTemplateDlg : public ui::CSkinDialog, public PlayView {
 public:
  CBaseTemplateDlg();
  ~CBaseTemplateDlg() override;

  // PlayView.
  void SetStatusPane(int pane, const std::string& text) override;
  void SetBoardText(const BoardText& text) override;
  void SetHint(const MoveList& moves) override;
  void ShowPlaying(bool playing) override;
  void MoveCursor(Point screen) override;
  bool IsAutoPlayButtonAt(Point screen) override;

  // The commands, as the menus and buttons send them.
  void Collapse();
  bool TrayIconShown() const { return trayShown_; }
  PlayCycle& Cycle() { return *cycle_; }
  MimboDisplay& Display() { return display_; }
  GameScreen& Screen() { return screen_; }
  const BoardText& LastBoardText() const { return lastText_; }
  // What a bug report would hold right now.
  BugReportInfo CollectBugReport();

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnTimer(UINT_PTR id) override;
  bool OnPaint() override;
  bool OnSysCommand(WPARAM command, LPARAM lp) override;
  void OnClose() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

 private:
  void ApplyTopmost();
  void SizeClientToSkin();
  void SizeClientTo(int clientWidth, int clientHeight);
  // False (and no icon) when the shell refuses it.
  bool AddTrayIcon();
  void DeleteTrayIcon();
  void RestoreFromTray();
  void ShowTrayMenu();
  void RunOptions();
  void SubmitBugReport();

  Engine engine_;
  GameScreen screen_;
  MimboDisplay display_;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  ui::DisplayControl displayControl_;
  std::unique_ptr<PlayCycle> cycle_;
  BoardText lastText_;
  NOTIFYICONDATAW tray_{};
  bool trayShown_ = false;
  ULONGLONG noticeUntil_ = 0;  // pane 0 keeps the start notice until then
};

// The About box.
class CAboutDlg : public ui::Dialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

 private:
  // 1062 or 1063 when the screen point is over that link, else 0.
  int LinkAt(POINT screen) const;
  HFONT smallFont_ = nullptr;
  HFONT linkFont_ = nullptr;
  HCURSOR hand_ = nullptr;
};

// The application: runs the main window and ends when it closes.
class CBaseTemplateApp {
 public:
  // Returns false: the process ends when the main window has closed.
  bool InitInstance();
};
