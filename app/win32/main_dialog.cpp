#include "app/win32/main_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/web_addresses.h"
#include "app/win32/crash_handler.h"
#include "app/win32/startup.h"
#include "app/win32/stop_hotkey.h"
#include "app/win32/support_library.h"
#include "res/resource_ids.h"
#include "screen/activity_log.h"
#include "settings/program_path.h"
#include "settings/settings.h"
#include "ui/main_layout.h"
#include "ui/win32/program_options.h"

namespace {

constexpr int kSkinId = 156;
constexpr ULONGLONG kStartNoticeMs = 15000;
constexpr Rect kDisplayRect{8, 5, 8 + 212, 5 + 204};

// The shell's broadcast after Explorer (re)starts.
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// Dialogs of a per-monitor aware program are rescaled by the dialog manager
// when they reach a monitor of another scale, which the skin's fixed pixels
// do not follow. Windows 10 1703 and later let a dialog opt out.
void KeepDialogPixels(HWND dialog) {
  using SetBehavior = BOOL(WINAPI*)(HWND, int, int);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto set = reinterpret_cast<SetBehavior>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetDialogDpiChangeBehavior")));
  constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
  if (set != nullptr) set(dialog, kDisableAll, kDisableAll);
}

Rect FromRECT(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// A child's rectangle in its parent's client coordinates.
Rect ChildRect(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return FromRECT(r);
}

void PlaceChild(HWND child, const Rect& r) {
  SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CBaseTemplateDlg::CBaseTemplateDlg()
    : CSkinDialog(IDD_MAIN, kSkinId), screen_(0), displayControl_(display_) {
  icon_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAINICON),
                                        IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                        GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAINICON), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  cycle_ = std::make_unique<PlayCycle>(screen_, engine_, *this);
}

CBaseTemplateDlg::~CBaseTemplateDlg() {
  DeleteTrayIcon();
  cycle_.reset();
  if (icon_ != nullptr) DestroyIcon(icon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

BOOL CBaseTemplateDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  const HWND hwnd = Handle();
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  displayControl_.Attach(hwnd, IDC_DISPLAY);
  lastText_ = BoardText(kBoardTextLength, '.');
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  LoadSettings();
  ApplyTopmost();
  if (PlaySoundOnStart && !SoundFile.empty()) PlayStartupSound();
  cycle_->MoveDone = 1;
  cycle_->ShowElapsed = 0;
  SetStatusPane(2, "Games: 0");
  if (const std::string notice = TakeStartNotice(); !notice.empty()) {
    SetStatusPane(0, notice);
    LogStatus(notice);
    // The monitor rewrites pane 0 twice a second; the notice is read first.
    noticeUntil_ = GetTickCount64() + kStartNoticeMs;
  }

  tray_.cbSize = sizeof(tray_);
  tray_.hWnd = hwnd;
  tray_.uID = TRAY_ICON_ID;
  tray_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  tray_.uCallbackMessage = WM_TRAY_CALLBACK;
  tray_.hIcon = smallIcon_;
  wcscpy_s(tray_.szTip, L"Quarro Mimbo");

  // The template's dialog units depend on the font; the skin is in pixels.
  SizeClientToSkin();
  RECT client{};
  GetClientRect(hwnd, &client);
  for (const ControlPlacement& p : StartupPlacements(client.right, client.bottom)) {
    PlaceChild(Item(p.id), p.rect);
  }
  // The board display sits where its background starts in the skin, over the
  // skin's board well.
  PlaceChild(Item(IDC_DISPLAY), kDisplayRect);

  const HDC screen = GetDC(nullptr);
  const int dpiSum = GetDeviceCaps(screen, LOGPIXELSX) + GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const SIZE skin = skin_.Size();
  const DpiResize resize = HighDpiResize(dpiSum, skin.cx, skin.cy);
  if (resize.resize) {
    PlaceChild(Item(IDC_DISPLAY), kHighDpiDisplayRect);
    SetWindowPos(hwnd, nullptr, 0, 0, resize.width, resize.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The factors allow for the frames of their day; a thicker caption, menu
    // or frame must not take rows or columns from the skin.
    GetClientRect(hwnd, &client);
    if (client.right < skin.cx || client.bottom < skin.cy) {
      SizeClientTo(std::max<int>(client.right, skin.cx), std::max<int>(client.bottom, skin.cy));
    }
    // A thinner one leaves the client larger than the skin.
    KeepStatusPanesOnSkin();
  }
  KeepDialogPixels(hwnd);
  // An elevated program hears the shell's broadcast only when it says so.
  ChangeWindowMessageFilterEx(hwnd, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
  cycle_->Start();
  InstallStopHotKey(hwnd, Item(IDC_AUTOPLAY), [this] {
    if (PlayActive == 1 && HintPlayActive == 0) cycle_->ToggleAutoPlay();
  });
  return TRUE;
}

void CBaseTemplateDlg::SizeClientToSkin() {
  const SIZE skin = skin_.Size();
  SizeClientTo(skin.cx, skin.cy);
}

void CBaseTemplateDlg::SizeClientTo(int clientWidth, int clientHeight) {
  const HWND hwnd = Handle();
  // Twice: a menu bar may wrap differently at the new width.
  for (int i = 0; i < 2; ++i) {
    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    if (client.right == clientWidth && client.bottom == clientHeight) return;
    const int width = (window.right - window.left) - client.right + clientWidth;
    const int height = (window.bottom - window.top) - client.bottom + clientHeight;
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CBaseTemplateDlg::ApplyTopmost() {
  if (AlwaysOnTop) {
    SetForegroundWindow(Handle());
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

// --- PlayView ---

void CBaseTemplateDlg::SetStatusPane(int pane, const std::string& text) {
  if (pane < 0) return;
  if (pane == 0 && noticeUntil_ != 0) {
    if (GetTickCount64() < noticeUntil_) return;
    noticeUntil_ = 0;
  }
  SetStatusText(static_cast<unsigned>(pane), text, true);
}

void CBaseTemplateDlg::SetBoardText(const BoardText& text) {
  lastText_ = text;
  NoteBoardTextForCrash(text);
  display_.SetBoardText(text);
}

void CBaseTemplateDlg::SetHint(const MoveList& moves) { display_.SetHint(moves); }

void CBaseTemplateDlg::ShowPlaying(bool playing) { CSkinDialog::ShowPlaying(playing); }

void CBaseTemplateDlg::MoveCursor(Point screen) { SetCursorPos(screen.x, screen.y); }

bool CBaseTemplateDlg::IsAutoPlayButtonAt(Point screen) {
  return WindowFromPoint(POINT{screen.x, screen.y}) == autoPlay_.Handle();
}

// --- commands ---

void CBaseTemplateDlg::Collapse() {
  const HWND hwnd = Handle();
  RECT window{};
  GetWindowRect(hwnd, &window);
  CollapseGeometry now{FromRECT(window), {}};
  for (int i = 0; i < 4; ++i) {
    now.buttons[static_cast<std::size_t>(i)] = ChildRect(hwnd, Item(IDC_AUTOPLAY + i));
  }
  const bool wasExpanded = Expanded();
  const CollapseGeometry next = ToggleCollapse(now, wasExpanded);
  if (wasExpanded) ShowWindow(Item(IDC_DISPLAY), SW_HIDE);
  for (int i = 0; i < 4; ++i) {
    PlaceChild(Item(IDC_AUTOPLAY + i), next.buttons[static_cast<std::size_t>(i)]);
  }
  SetWindowPos(hwnd, nullptr, 0, 0, next.window.right - next.window.left,
               next.window.bottom - next.window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (wasExpanded) {
    SetWindowTextW(Item(IDC_COLLAPSE), L"Expand");
    EnableWindow(Item(IDC_SHOWHINT), FALSE);
    collapsedOffset_ = kCollapseStep;
    expanded_ = 0;
  } else {
    ShowWindow(Item(IDC_DISPLAY), SW_SHOW);
    SetWindowTextW(Item(IDC_COLLAPSE), L"Collapse");
    EnableWindow(Item(IDC_SHOWHINT), ShowHintEnabled(true, PlayActive == 1));
    expanded_ = 1;
  }
  ShowExpanded(expanded_ != 0);
}

void CBaseTemplateDlg::RunOptions() {
  CProgramOptions options;
  if (options.DoModal(Handle()) != IDOK) return;
  LoadSettings();
  SetWindowPos(Handle(), AlwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE);
}

BugReportInfo CBaseTemplateDlg::CollectBugReport() {
  BugReportInfo info;
  info.screenState = ScreenState;
  info.anchor = screen_.GetAnchor();
  info.boardText = lastText_;
  if (screen_.gameWindow != 0 && HasDesktop()) {
    Desktop& desktop = CurrentDesktop();
    if (desktop.IsWindow(screen_.gameWindow)) {
      info.hasGameWindow = true;
      info.gameClass = desktop.ClassName(screen_.gameWindow, 256);
      info.gameTitle = desktop.Title(screen_.gameWindow, 256);
      desktop.WindowRect(screen_.gameWindow, &info.gameRect);
    }
  }
  info.settings = SettingsAsText();
  for (unsigned i = 0; i < info.status.size(); ++i) info.status[i] = StatusText(i);
  return info;
}

void CBaseTemplateDlg::SubmitBugReport() {
  if (ScreenState != 0) {
    const Point anchor = screen_.GetAnchor();
    char text[64];
    std::snprintf(text, sizeof text, "Screen: %d:%d,%d", static_cast<int>(ScreenState),
                  static_cast<int>(anchor.x), static_cast<int>(anchor.y));
    SetStatusPane(3, text);
  }
  // Owned by our window, not the game's: a modal window disables its owner,
  // and the browser must never be left disabled.
  BugReport("hlpmenu", Handle(), CollectBugReport(), GameSnapshot.get());
  SetStatusPane(3, " ");
}

bool CBaseTemplateDlg::OnCommand(int id, int code, HWND control) {
  // A picture button reports the second click of a double-click as a
  // double-click, not as a click: a double-click is one press, as meant.
  if (code == BN_DOUBLECLICKED && id >= IDC_AUTOPLAY && id <= IDC_COLLAPSE) return true;
  switch (id) {
    case IDC_AUTOPLAY:
      cycle_->ToggleAutoPlay();
      return true;
    case IDC_SHOWHINT:
      cycle_->ShowHint();
      return true;
    case IDC_PLAYHINT:
      cycle_->PlayHint();
      return true;
    case IDC_COLLAPSE:
      Collapse();
      return true;
    case IDC_TEST:
      return true;
    case ID_PROGRAM_OPTIONS:
    case ID_TRAY_OPTIONS:
      RunOptions();
      return true;
    case ID_REQUEST_FEATURE:
      RequestAFeature();
      return true;
    case ID_ABOUT: {
      CAboutDlg about;
      about.DoModal(Handle());
      return true;
    }
    case ID_WEBSITE:
      Forum();
      return true;
    case ID_INSTRUCTIONS:
      HelpFile(Handle());
      return true;
    case ID_BUG_REPORT:
      SubmitBugReport();
      return true;
    case ID_ROOM_POGO:
      OpenAddress(web::kPogoRoom);
      return true;
    case ID_TRAY_RESTORE:
      RestoreFromTray();
      return true;
    case ID_APP_EXIT:
      OnClose();
      return true;
    case IDOK:
    case IDCANCEL:
      // Enter and Escape must not end the program; closing it is explicit.
      return true;
    default:
      return CSkinDialog::OnCommand(id, code, control);
  }
}

void CBaseTemplateDlg::OnTimer(UINT_PTR id) {
  if (id == IDT_MINIMIZE_TO_TRAY) {
    KillTimer(Handle(), IDT_MINIMIZE_TO_TRAY);
    // Hidden only with an icon to come back by; else it stays on the taskbar.
    if (AddTrayIcon()) ShowWindow(Handle(), SW_HIDE);
    return;
  }
  // The play cycle's timers run through the desktop; any that lands here is
  // still the cycle's.
  cycle_->OnTimer(static_cast<unsigned>(id));
}

bool CBaseTemplateDlg::OnPaint() {
  if (!IsIconic(Handle())) return CSkinDialog::OnPaint();
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(Handle(), &ps);
  RECT client{};
  GetClientRect(Handle(), &client);
  const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, icon_);
  EndPaint(Handle(), &ps);
  return true;
}

bool CBaseTemplateDlg::OnSysCommand(WPARAM command, LPARAM /*lp*/) {
  if ((command & 0xFFF0) == SC_MINIMIZE && MinimizeToTray) {
    SetTimer(Handle(), IDT_MINIMIZE_TO_TRAY, 100, nullptr);
    return false;  // and minimize as usual
  }
  if ((command & 0xFFF0) == 0x10) {
    CAboutDlg about;
    about.DoModal(Handle());
    return true;
  }
  return false;
}

void CBaseTemplateDlg::OnClose() {
  DeleteTrayIcon();
  End(IDCANCEL);
}

bool CBaseTemplateDlg::AddTrayIcon() {
  if (!trayShown_) trayShown_ = Shell_NotifyIconW(NIM_ADD, &tray_) != FALSE;
  return trayShown_;
}

void CBaseTemplateDlg::DeleteTrayIcon() {
  if (!trayShown_) return;
  Shell_NotifyIconW(NIM_DELETE, &tray_);
  trayShown_ = false;
}

void CBaseTemplateDlg::RestoreFromTray() {
  ShowWindow(Handle(), SW_RESTORE);
  DeleteTrayIcon();
}

void CBaseTemplateDlg::ShowTrayMenu() {
  SetForegroundWindow(Handle());
  const HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAYMENU));
  if (menu == nullptr) return;
  POINT p{};
  GetCursorPos(&p);
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, p.x, p.y,
                 0, Handle(), nullptr);
  PostMessageW(Handle(), WM_NULL, 0, 0);
  DestroyMenu(menu);
}

bool CBaseTemplateDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (msg == TaskbarCreatedMessage() && msg != 0) {
    // The shell restarted and forgot our icon: put it back, or bring the
    // window back when it cannot be.
    if (trayShown_) {
      trayShown_ = false;
      if (!AddTrayIcon() && !IsWindowVisible(Handle())) ShowWindow(Handle(), SW_SHOWMINNOACTIVE);
    }
    *result = 0;
    return true;
  }
  switch (msg) {
    case WM_DPICHANGED: {
      // The skin, the buttons and every click are in pixels: the window
      // keeps its pixel layout on a monitor of another scale and takes only
      // the position the system suggests.
      // The caption and menu bar do follow the scale, so the client area,
      // not the frame, is what keeps its size.
      const auto* suggested = reinterpret_cast<const RECT*>(lp);
      RECT client{};
      GetClientRect(Handle(), &client);
      SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      SizeClientTo(client.right, client.bottom);
      *result = 0;
      return true;
    }
    case WM_TRAY_CALLBACK:
      if (wp == TRAY_ICON_ID) {
        const UINT event = static_cast<UINT>(lp);
        if (event == WM_RBUTTONDOWN || event == WM_CONTEXTMENU) {
          ShowTrayMenu();
        } else if (event == WM_LBUTTONDBLCLK) {
          RestoreFromTray();
          SetForegroundWindow(Handle());
        }
      }
      *result = 0;
      return true;
    case WM_QUERYDRAGICON:
      *result = reinterpret_cast<LRESULT>(icon_);
      return true;
    case WM_DESTROY:
      // Every way out takes the tray icon with it.
      DeleteTrayIcon();
      return false;
    default:
      return CSkinDialog::OnMessage(msg, wp, lp, result);
  }
}

// --- About box ---

CAboutDlg::CAboutDlg() : Dialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() {
  if (smallFont_ != nullptr) DeleteObject(smallFont_);
  if (linkFont_ != nullptr) DeleteObject(linkFont_);
}

BOOL CAboutDlg::OnInitDialog() {
  ui::SetText(Handle(), IDC_ABOUT_WEBSITE, web::kWebsite);
  ui::SetText(Handle(), IDC_ABOUT_CONTACT, web::kContactEmail);
  smallFont_ =
      CreateFontA(11, 5, 0, 0, 200, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
  SendMessageW(Item(IDC_ABOUT_COPYING), WM_SETFONT, reinterpret_cast<WPARAM>(smallFont_), TRUE);
  SendMessageW(Item(IDC_ABOUT_TRADEMARKS), WM_SETFONT, reinterpret_cast<WPARAM>(smallFont_), TRUE);
  LOGFONTW base{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)), sizeof(base),
             &base);
  base.lfUnderline = TRUE;
  linkFont_ = CreateFontIndirectW(&base);
  SendMessageW(Item(IDC_ABOUT_WEBSITE), WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), TRUE);
  SendMessageW(Item(IDC_ABOUT_CONTACT), WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), TRUE);
  hand_ = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
  return TRUE;
}

int CAboutDlg::LinkAt(POINT screen) const {
  for (int id : {IDC_ABOUT_WEBSITE, IDC_ABOUT_CONTACT}) {
    RECT r{};
    if (GetWindowRect(Item(id), &r) && PtInRect(&r, screen)) return id;
  }
  return 0;
}

bool CAboutDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (msg) {
    case WM_SETCURSOR: {
      POINT p{};
      GetCursorPos(&p);
      if (LinkAt(p) != 0 && hand_ != nullptr) {
        SetCursor(hand_);
        *result = TRUE;
        return true;
      }
      return false;
    }
    case WM_LBUTTONDOWN: {
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ClientToScreen(Handle(), &p);
      const int link = LinkAt(p);
      if (link == IDC_ABOUT_WEBSITE) OpenAddress(web::kWebsite);
      if (link == IDC_ABOUT_CONTACT) OpenAddress(web::kContactPage);
      *result = 0;
      return link != 0;
    }
    case WM_CTLCOLORSTATIC: {
      const HWND control = reinterpret_cast<HWND>(lp);
      if (control == Item(IDC_ABOUT_WEBSITE) || control == Item(IDC_ABOUT_CONTACT)) {
        const HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, RGB(0, 0, 238));
        SetBkMode(dc, TRANSPARENT);
        *result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// --- application ---

bool CBaseTemplateApp::InitInstance() {
  CBaseTemplateDlg dialog;
  dialog.DoModal(nullptr);
  return false;
}
