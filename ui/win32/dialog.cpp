/*
 * Connects Win32 dialogs and controls to C++ objects. DoModal and Create pass the object's address
 * along with the template; Proc stores it in the window at WM_INITDIALOG and from then on sends
 * messages through Dispatch to the virtual handlers. hwnd_ is set from WM_INITDIALOG to
 * WM_NCDESTROY, and End and the destructor tell by it whether there is a window to close.
 * SubclassedControl ties an object to an existing control in a similar way, and the free functions
 * move values between controls and plain types.
 */
#include "ui/win32/dialog.h"

#include <commctrl.h>

#include <vector>

#include "platform/win32/win32_text.h"

namespace ui {

Dialog::~Dialog() {
  // A modeless window must not outlive the object its procedure reaches.
  if (hwnd_ != nullptr && !modal_) DestroyWindow(hwnd_);
}

INT_PTR Dialog::DoModal(HWND parent) {
  // Set before the window exists, because OnInitDialog may already call End, which picks EndDialog
  // or DestroyWindow by this flag.
  modal_ = true;
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent, Proc,
                         reinterpret_cast<LPARAM>(this));
}

bool Dialog::Create(HWND parent) {
  modal_ = false;
  // The returned handle serves only as the success test; Proc has already set hwnd_ during
  // WM_INITDIALOG.
  const HWND hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_),
                                       parent, Proc, reinterpret_cast<LPARAM>(this));
  return hwnd != nullptr;
}

void Dialog::End(INT_PTR result) {
  if (hwnd_ == nullptr) return;
  if (modal_) {
    EndDialog(hwnd_, result);
  } else {
    DestroyWindow(hwnd_);
  }
}

bool Dialog::OnCommand(int id, int /*code*/, HWND /*control*/) {
  if (id == IDOK || id == IDCANCEL) {
    End(id);
    return true;
  }
  return false;
}

INT_PTR CALLBACK Dialog::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Dialog* self = nullptr;
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<Dialog*>(lp);
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    self->hwnd_ = hwnd;
  } else {
    self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
  if (self == nullptr) return FALSE;
  const INT_PTR handled = self->Dispatch(msg, wp, lp);
  // Cleared after Dispatch, so a handler of this last message still finds its handle.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  return handled;
}

INT_PTR Dialog::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      return OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)) ? TRUE : FALSE;
    case WM_TIMER:
      OnTimer(wp);
      return TRUE;
    case WM_PAINT:
      return OnPaint() ? TRUE : FALSE;
    case WM_SIZE:
      OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
      return FALSE;
    case WM_SYSCOMMAND:
      if (OnSysCommand(wp, lp)) {
        // TRUE only tells the dialog manager that the message was handled; the value its sender
        // receives goes into DWLP_MSGRESULT.
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      OnClose();
      return TRUE;
    default: {
      LRESULT result = 0;
      if (!OnMessage(msg, wp, lp, &result)) return FALSE;
      // These few answer through the procedure's own result.
      if ((msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_QUERYDRAGICON ||
          msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM) {
        return static_cast<INT_PTR>(result);
      }
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
      return TRUE;
    }
  }
}

SubclassedControl::~SubclassedControl() { Detach(); }

bool SubclassedControl::Attach(HWND dialog, int id) {
  // An object serves one control at a time, so a second Attach lets go of the first.
  Detach();
  const HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return false;
  // Proc and the id 1 together name this subclass; RemoveWindowSubclass needs the same pair.
  if (!SetWindowSubclass(control, Proc, 1, reinterpret_cast<DWORD_PTR>(this))) return false;
  hwnd_ = control;
  // Runs after hwnd_ is set, so an override can use Handle().
  OnAttached();
  return true;
}

void SubclassedControl::Detach() {
  if (hwnd_ == nullptr) return;
  RemoveWindowSubclass(hwnd_, Proc, 1);
  hwnd_ = nullptr;
}

LRESULT SubclassedControl::Default(UINT msg, WPARAM wp, LPARAM lp) {
  return DefSubclassProc(hwnd_, msg, wp, lp);
}

LRESULT CALLBACK SubclassedControl::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR /*id*/,
                                         DWORD_PTR data) {
  auto* self = reinterpret_cast<SubclassedControl*>(data);
  if (msg == WM_NCDESTROY) {
    // The subclass goes before the window does, and WndProc does not see this message.
    // DefSubclassProc is called directly because Default would use hwnd_, which is null by now.
    RemoveWindowSubclass(hwnd, Proc, 1);
    self->hwnd_ = nullptr;
    return DefSubclassProc(hwnd, msg, wp, lp);
  }
  return self->WndProc(msg, wp, lp);
}

int GetCheck(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

void SetCheck(HWND dialog, int id, int checked) {
  CheckDlgButton(dialog, id, checked != 0 ? BST_CHECKED : BST_UNCHECKED);
}

// The program's texts are UTF-8; a path such as "C:\Users\Zoë" must not pass
// through the ANSI calls, which know only one code page.
std::string GetText(HWND dialog, int id) {
  const HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return {};
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return {};
  // One more for the closing zero. The length can be an overestimate, so the text is cut at what
  // GetWindowTextW returned.
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
  const int got = GetWindowTextW(control, buffer.data(), length + 1);
  return win32::Narrow(buffer.data(), got > 0 ? got : 0);
}

void SetText(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextW(dialog, id, win32::Widen(text).c_str());
}

int GetSliderPos(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0));
}

void SetSliderPos(HWND dialog, int id, int pos) {
  SendDlgItemMessageW(dialog, id, TBM_SETPOS, TRUE, pos);
}

// CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected.
int GetListSelection(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

void SetListSelection(HWND dialog, int id, int index) {
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void EnableItem(HWND dialog, int id, bool enable) {
  EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

}  // namespace ui
