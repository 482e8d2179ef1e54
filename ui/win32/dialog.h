// Our small dialog layer: a dialog from a resource template whose one window
// procedure hands every message to a virtual handler of the C++ object, control
// subclassing, and the few exchange helpers the dialogs need.
#pragma once

#include <string>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

namespace ui {

class Dialog {
 public:
  explicit Dialog(int templateId) : templateId_(templateId) {}
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally; returns what EndDialog was given, or -1.
  INT_PTR DoModal(HWND parent);
  // Opens the same dialog modeless (tests drive the windows this way).
  bool Create(HWND parent);

  HWND Handle() const { return hwnd_; }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  bool IsModal() const { return modal_; }
  // Ends a modal run, or destroys a modeless window.
  void End(INT_PTR result);

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  // Returns true when handled. The default ends the dialog on OK and Cancel.
  virtual bool OnCommand(int id, int code, HWND control);
  virtual void OnTimer(UINT_PTR /*id*/) {}
  // Returns true when the window was painted.
  virtual bool OnPaint() { return false; }
  virtual void OnSize(UINT /*type*/, int /*width*/, int /*height*/) {}
  // Returns true when the command was handled.
  virtual bool OnSysCommand(WPARAM /*command*/, LPARAM /*lp*/) { return false; }
  virtual void OnClose() { End(IDCANCEL); }
  // Any other message; set *result and return true when handled.
  virtual bool OnMessage(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/, LRESULT* /*result*/) {
    return false;
  }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR Dispatch(UINT msg, WPARAM wp, LPARAM lp);

  int templateId_;
  HWND hwnd_ = nullptr;
  bool modal_ = false;
};

// A control of a dialog whose messages pass through WndProc first.
class SubclassedControl {
 public:
  SubclassedControl() = default;
  virtual ~SubclassedControl();
  SubclassedControl(const SubclassedControl&) = delete;
  SubclassedControl& operator=(const SubclassedControl&) = delete;

  bool Attach(HWND dialog, int id);
  void Detach();
  HWND Handle() const { return hwnd_; }

 protected:
  // Called once, right after subclassing.
  virtual void OnAttached() {}
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                               DWORD_PTR self);
  HWND hwnd_ = nullptr;
};

// Exchange helpers: control <-> value.
int GetCheck(HWND dialog, int id);
void SetCheck(HWND dialog, int id, int checked);
std::string GetText(HWND dialog, int id);
void SetText(HWND dialog, int id, const std::string& text);
int GetSliderPos(HWND dialog, int id);
void SetSliderPos(HWND dialog, int id, int pos);
int GetListSelection(HWND dialog, int id);
void SetListSelection(HWND dialog, int id, int index);
void EnableItem(HWND dialog, int id, bool enable);

using win32::Narrow;
using win32::Widen;

}  // namespace ui
