#include "app/win32/startup.h"

#include "platform/win32/win32_api.h"

// After <windows.h>.
#include <shellapi.h>

#include <vector>

#include "app/command_line.h"
#include "app/crash_report.h"
#include "app/win32/crash_handler.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_text.h"
#include "screen/activity_log.h"

namespace {

std::string& StartNotice() {
  static std::string notice;
  return notice;
}

}  // namespace

void StartProgram() {
  InstallCrashHandlers();
  ApplyCommandLine();
  // A crash report is the weightier news when there are both.
  const std::string folder = TakeNewCrashFolder();
  if (!folder.empty()) StartNotice() = CrashNotice(folder);
  // Told from our own input, the user's hand on the button stops play even
  // in the middle of a drag.
  WatchUserMouse();
}

std::string TakeStartNotice() {
  std::string notice;
  notice.swap(StartNotice());
  return notice;
}

void ApplyCommandLine() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return;
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(win32::Narrow(words[i]));
  LocalFree(words);
  ApplyCommandLine(args);
}

void ApplyCommandLine(const std::vector<std::string>& args) {
  const std::string path = LogPathFromArgs(args);
  if (!path.empty() && !Activity().Open(path)) StartNotice() = kLogNotOpened;
}
