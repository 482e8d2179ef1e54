#include "app/win32/support_library.h"

#include <shellapi.h>

#include <ctime>

#include "app/web_addresses.h"
#include "res/resource_ids.h"
#include "settings/program_path.h"

namespace {

constexpr const char* kInstructions =
    "Quarro Mimbo plays Quarro with you or for you.\r\n"
    "\r\n"
    "WHAT IT NEEDS\r\n"
    "Open the Quarro game page in Internet Explorer, Chrome, Edge or Firefox and keep the "
    "game board visible on screen (not minimized, not covered by other windows). Quarro "
    "Mimbo finds the browser by itself; while it looks, the status line says \"Game Not "
    "Found\" or \"Searching for game area\". It resets the page zoom to 100% once.\r\n"
    "\r\n"
    "THE BUTTONS\r\n"
    "Show Hint: reads the board and shows the best move on the small board: an arrow over a "
    "button to press, or two red frames for the piece to drag and where to drop it.\r\n"
    "Play Hint: plays that one move in the game with the mouse.\r\n"
    "AutoPlay: plays move after move and starts the next game by itself. Press Stop to end "
    "it, press the Pause key (it works whichever window has the focus), or hold the left "
    "mouse button still for three seconds anywhere else.\r\n"
    "Collapse / Expand: hides or shows the small board.\r\n"
    "\r\n"
    "OPTIONS (Options > Program options)\r\n"
    "Always on top keeps this window above the browser. Always hint shows the best move "
    "while you play by hand. Minimize to tray puts the program in the notification area "
    "when minimized (double-click the icon to bring it back). Always play again starts a "
    "new game after each one; Play Time stops auto-play after that many hours. The slider "
    "sets how long the program thinks about a move (fast and weak to slow and strong). "
    "High Score mode plays for points rather than speed. A start-up sound can be chosen.\r\n"
    "Settings are kept in Zendor.ini beside the program.\r\n"
    "\r\n"
    "BUG REPORTS\r\n"
    "If the program misreads the board, choose Help > Submit a bug report while the game "
    "shows the problem. The report is saved in a folder beside the program: a picture of "
    "the game window and a text with what the program saw. Nothing is sent anywhere; "
    "attach the folder's files to your message.";

std::string ReportFolderName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  char name[64];
  std::strftime(name, sizeof name, "BugReport-%Y%m%d-%H%M%S", &local);
  return name;
}

}  // namespace

InstructionsDialog::InstructionsDialog() : Dialog(IDD_INSTRUCTIONS) {}

BOOL InstructionsDialog::OnInitDialog() {
  ui::SetText(Handle(), IDC_HELP_TEXT, kInstructions);
  // Focus on OK, so the text shows from its top and nothing is selected.
  SetFocus(Item(IDOK));
  return FALSE;
}

void OpenAddress(const char* address) {
  ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

void RequestAFeature() { OpenAddress(web::kFeatureRequest); }

void Forum() { OpenAddress(web::kWebsite); }

void HelpFile(HWND owner) {
  InstructionsDialog dialog;
  dialog.DoModal(owner);
}

bool RegisterBugReportClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefDlgProcW;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"libBRDlg";
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

BugReportDialog::BugReportDialog(BugReportInfo info, const CxImage* snapshot)
    : Dialog(IDD_BUGREPORT),
      info_(std::move(info)),
      snapshot_(snapshot != nullptr && snapshot->IsValid() ? std::make_unique<CxImage>(*snapshot)
                                                           : nullptr) {
  RegisterBugReportClass();
}

BOOL BugReportDialog::OnInitDialog() {
  std::string text = BugReportText(info_);
  // The edit control wants CR LF line ends.
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  ui::SetText(Handle(), IDC_BR_TEXT, shown);
  ui::SetText(Handle(), IDC_BR_RESULT,
              snapshot_ != nullptr ? "The picture of the game window will be saved too."
                                   : "No picture of the game window has been taken yet.");
  // Focus on Save, so the report shows from its top and nothing is selected.
  SetFocus(Item(IDC_BR_SAVE));
  return FALSE;
}

bool BugReportDialog::OnCommand(int id, int code, HWND control) {
  if (id == IDC_BR_SAVE) {
    Save();
    return true;
  }
  return Dialog::OnCommand(id, code, control);
}

void BugReportDialog::Save() {
  const std::string base = GetProgramFolder();
  const std::string folder = (base.empty() ? std::string(".") : base) + "\\" + ReportFolderName();
  if (SaveBugReport(folder, info_, snapshot_.get())) {
    savedFolder_ = folder;
    ui::SetText(Handle(), IDC_BR_RESULT, "Saved in the folder " + folder);
  } else {
    ui::SetText(Handle(), IDC_BR_RESULT, "Could not save the report in " + folder);
  }
}

void BugReport(const char* /*topic*/, HWND owner, const BugReportInfo& info,
               const CxImage* snapshot) {
  BugReportDialog dialog(info, snapshot);
  dialog.DoModal(owner);
}
