/*
 * Fills the options dialog from the current settings, keeps its controls consistent while the user
 * edits, and saves on OK. The values travel through form_: ReadControls builds a fresh set from
 * the controls, WriteControls shows a set, and ApplyRules enables or disables controls by what
 * form_ holds. A handler therefore updates form_ before it calls ApplyRules. Between commands
 * form_ may lag behind the controls, since a slider move or a click on a plain check box is picked
 * up at the next ReadControls.
 */
#include "ui/win32/program_options.h"

#include <commctrl.h>
#include <commdlg.h>

#include <array>

#include "platform/win32/win32_text.h"
#include "res/resource_ids.h"
#include "settings/config.h"
#include "settings/program_path.h"
#include "ui/options_rules.h"

namespace {

// Loaded without LR_SHARED, so the caller owns the icon and has to destroy it.
HICON LoadSmallIcon(int id) {
  return static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
}

}  // namespace

CProgramOptions::CProgramOptions() : Dialog(IDD_OPTIONS) {}

// A button does not take over an icon given to it by BM_SETIMAGE, so both are freed here. They are
// still null if OnInitDialog never ran.
CProgramOptions::~CProgramOptions() {
  if (playIcon_ != nullptr) DestroyIcon(playIcon_);
  if (browseIcon_ != nullptr) DestroyIcon(browseIcon_);
}

BOOL CProgramOptions::OnInitDialog() {
  const HWND hwnd = Handle();
  // The range goes in before WriteControls sets the position, because a trackbar clamps a position
  // to the range it has at that moment.
  SendDlgItemMessageW(hwnd, IDC_SPEED, TBM_SETRANGE, TRUE,
                      MAKELPARAM(kThinkSpeedMin, kThinkSpeedMax));
  SendDlgItemMessageW(hwnd, IDC_SPEED, TBM_SETTICFREQ, 1, 0);
  browseIcon_ = LoadSmallIcon(IDI_BROWSE);
  playIcon_ = LoadSmallIcon(IDI_PLAYSOUND);
  SendDlgItemMessageW(hwnd, IDC_BROWSE, BM_SETIMAGE, IMAGE_ICON,
                      reinterpret_cast<LPARAM>(browseIcon_));
  SendDlgItemMessageW(hwnd, IDC_PLAYSOUND, BM_SETIMAGE, IMAGE_ICON,
                      reinterpret_cast<LPARAM>(playIcon_));
  // An entry's index is the value kept as PlayTime, so the list is filled in array order, and
  // before WriteControls selects from it: 3 selects "8 hour".
  for (const char* item : kPlayTimeItems) {
    SendDlgItemMessageA(hwnd, IDC_PLAYTIME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  // A speed off the slider is replaced for the running program too; the file
  // keeps it until OK.
  if (ThinkSpeed < kThinkSpeedMin || ThinkSpeed > kThinkSpeedMax) {
    ThinkSpeed = kThinkSpeedFallback;
  }
  form_ = OptionsFromSettings(CurrentSettings());
  WriteControls(form_);
  ApplyRules();
  return TRUE;
}

SettingsValues CProgramOptions::ReadControls() const {
  const HWND hwnd = Handle();
  SettingsValues v;
  v.ThinkSpeed = ui::GetSliderPos(hwnd, IDC_SPEED);
  v.AlwaysHint = ui::GetCheck(hwnd, IDC_ALWAYSHINT) != 0;
  v.MinimizeToTray = ui::GetCheck(hwnd, IDC_MINIMIZETOTRAY) != 0;
  v.AlwaysOnTop = ui::GetCheck(hwnd, IDC_ALWAYSONTOP) != 0;
  v.AlwaysPlayAgain = ui::GetCheck(hwnd, IDC_PLAYAGAIN) != 0;
  v.PlayTime = ui::GetListSelection(hwnd, IDC_PLAYTIME);
  v.HighScoreMode = ui::GetCheck(hwnd, IDC_MODE_HIGHSCORE) != 0;
  v.PlaySoundOnStart = ui::GetCheck(hwnd, IDC_SOUNDONSTART) != 0;
  v.SoundFile = ui::GetText(hwnd, IDC_SOUNDFILE);
  // Deepest gives 2, Look ahead 1, and neither of them 0, so Quick needs no query of its own.
  v.LookAhead =
      ui::GetCheck(hwnd, IDC_DEEPEST) != 0 ? 2 : (ui::GetCheck(hwnd, IDC_LOOKAHEAD) != 0 ? 1 : 0);
  return v;
}

// Leaves form_ and the enabled states as they are, so callers follow it with ApplyRules. The
// caption is set here because moving a trackbar by message sends no WM_HSCROLL, which is what
// OnMessage reacts to.
void CProgramOptions::WriteControls(const SettingsValues& v) {
  const HWND hwnd = Handle();
  ui::SetSliderPos(hwnd, IDC_SPEED, v.ThinkSpeed);
  ShowSpeedCaption(v.ThinkSpeed);
  ui::SetCheck(hwnd, IDC_ALWAYSHINT, v.AlwaysHint);
  ui::SetCheck(hwnd, IDC_MINIMIZETOTRAY, v.MinimizeToTray);
  ui::SetCheck(hwnd, IDC_ALWAYSONTOP, v.AlwaysOnTop);
  ui::SetCheck(hwnd, IDC_PLAYAGAIN, v.AlwaysPlayAgain);
  // An index off the list leaves it without a selection.
  ui::SetListSelection(hwnd, IDC_PLAYTIME, v.PlayTime);
  ui::SetCheck(hwnd, IDC_SOUNDONSTART, v.PlaySoundOnStart);
  ui::SetText(hwnd, IDC_SOUNDFILE, v.SoundFile);
  CheckRadioButton(hwnd, IDC_MODE_NORMAL, IDC_MODE_HIGHSCORE,
                   v.HighScoreMode ? IDC_MODE_HIGHSCORE : IDC_MODE_NORMAL);
  // CheckRadioButton clears the ids from the first to the last and checks one of them, so
  // IDC_QUICK has to lie in that range too. A LookAhead other than 0 and 2 shows as Look ahead.
  CheckRadioButton(hwnd, IDC_LOOKAHEAD, IDC_DEEPEST,
                   v.LookAhead == 2 ? IDC_DEEPEST : (v.LookAhead != 0 ? IDC_LOOKAHEAD : IDC_QUICK));
}

void CProgramOptions::ApplyRules() {
  const HWND hwnd = Handle();
  const bool sound = SoundControlsEnabled(form_);
  ui::EnableItem(hwnd, IDC_SOUNDFILE, sound);
  ui::EnableItem(hwnd, IDC_PLAYSOUND, sound);
  ui::EnableItem(hwnd, IDC_BROWSE, sound);
  ui::EnableItem(hwnd, IDC_PLAYTIME, PlayTimeListEnabled(form_));
}

void CProgramOptions::ShowSpeedCaption(int position) {
  ui::SetText(Handle(), IDC_SPEED_GROUP, ThinkSpeedCaption(position));
}

std::string SaveFailedMessage(const std::string& file) {
  return "The settings could not be saved to " + file +
         ".\n\nThe folder may be read-only, the file may be in use, or the sound file's "
         "path may hold a character that cannot be saved. The file was left as it was.";
}

void CProgramOptions::Browse() {
  std::array<wchar_t, MAX_PATH> file{};
  const wchar_t initial[] = L"*.wav";
  // Copying up to std::end takes the terminating zero along. The buffer serves both ways: it opens
  // the file dialog with *.wav and receives the chosen path.
  std::copy(std::begin(initial), std::end(initial), file.begin());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = Handle();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = L"wav";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  // Also false when the path does not fit the buffer, not just on Cancel; form_ and the path box
  // then keep their values.
  if (!GetOpenFileNameW(&ofn)) return;
  form_.SoundFile = win32::Narrow(file.data());
  ui::SetText(Handle(), IDC_SOUNDFILE, form_.SoundFile);
}

bool CProgramOptions::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDC_SOUNDONSTART:
      if (code != BN_CLICKED) return false;
      form_ = ReadControls();
      ApplyRules();
      return true;
    case IDC_PLAYAGAIN: {
      if (code != BN_CLICKED) return false;
      // Taken before ReadControls overwrites form_, which still holds the state from before the
      // click.
      const bool wasChecked = form_.AlwaysPlayAgain;
      form_ = ReadControls();
      OnPlayAgainClicked(&form_, wasChecked);
      ui::SetListSelection(Handle(), IDC_PLAYTIME, form_.PlayTime);
      ApplyRules();
      return true;
    }
    case IDC_PLAYTIME:
      if (code != CBN_SELCHANGE) return false;
      form_ = ReadControls();
      OnPlayTimeChosen(&form_);
      // Shows the check mark that goes with a chosen time. Selecting an entry by message raises no
      // CBN_SELCHANGE, so this does not trigger itself again.
      WriteControls(form_);
      ApplyRules();
      return true;
    case IDC_BROWSE:
      Browse();
      return true;
    case IDC_PLAYSOUND:
      form_ = ReadControls();
      // Asynchronous: a path that names nothing gives the default sound.
      if (!form_.SoundFile.empty()) PlaySoundFile(form_.SoundFile);
      return true;
    case IDC_DEFAULT:
      // Changes form_ and the controls, not the settings: those wait for OK, so Cancel still drops
      // the defaults.
      form_ = OptionsDefaults();
      WriteControls(form_);
      ApplyRules();
      return true;
    case IDOK:
      form_ = ReadControls();
      if (!SaveSettings(form_)) {
        // The dialog stays open, so the choices are not lost with the file.
        const CConfig config;
        // When CConfig has no path to give, the message names Zendor.ini in the program folder.
        const std::string file = config.Path()[0] != '\0' ? std::string(config.Path())
                                                          : GetProgramFolder() + "\\Zendor.ini";
        MessageBoxW(Handle(), win32::Widen(SaveFailedMessage(file)).c_str(), L"Quarro Mimbo",
                    MB_OK | MB_ICONWARNING);
        return true;
      }
      End(IDOK);
      return true;
    case IDCANCEL:
      End(IDCANCEL);
      return true;
    default:
      return Dialog::OnCommand(id, code, control);
  }
}

bool CProgramOptions::OnMessage(UINT msg, WPARAM /*wp*/, LPARAM lp, LRESULT* /*result*/) {
  if (msg == WM_HSCROLL && reinterpret_cast<HWND>(lp) == Item(IDC_SPEED)) {
    ShowSpeedCaption(ui::GetSliderPos(Handle(), IDC_SPEED));
  }
  return false;  // and the default handling
}
