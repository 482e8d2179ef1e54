// The help, feedback and bug-report features behind the main window's menus.
#pragma once

#include <memory>
#include <string>

#include "app/bug_report.h"
#include "platform/win32/win32_api.h"
#include "ui/win32/dialog.h"

// Opens a web address in the default browser; a failure is not reported.
void OpenAddress(const char* address);

void RequestAFeature();
void Forum();
// The instructions window, modal to owner.
void HelpFile(HWND owner);

// Short instructions that need no network.
class InstructionsDialog : public ui::Dialog {
 public:
  InstructionsDialog();

 protected:
  BOOL OnInitDialog() override;
};

// The bug report window: shows what it will save, and saves a diagnostics
// folder beside the program when the user says so.
class BugReportDialog : public ui::Dialog {
 public:
  // Keeps its own copy of the capture: the play cycle may replace the
  // program's while the window is open.
  BugReportDialog(BugReportInfo info, const CxImage* snapshot);
  // The folder of the last save, empty before one.
  const std::string& SavedFolder() const { return savedFolder_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  void Save();
  BugReportInfo info_;
  std::unique_ptr<CxImage> snapshot_;
  std::string savedFolder_;
};

// Registers the bug report window's class; once per process is enough.
bool RegisterBugReportClass();

// "&Submit a bug report": the report window, modal to owner. topic names the
// menu it came from.
void BugReport(const char* topic, HWND owner, const BugReportInfo& info, const CxImage* snapshot);
