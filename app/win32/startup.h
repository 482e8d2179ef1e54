// What QuarroMimbo.exe does before its main window: the crash handlers first,
// then the command line.
#pragma once

#include <string>
#include <vector>

// What pane 0 says at start when `--log FILE` cannot be opened; short enough
// for the pane. The program runs on without the file.
inline constexpr const char* kLogNotOpened = "Cannot open log file";

// Installs the crash handlers, then reads the command line (`--log FILE`
// opens the activity log), looks for a crash report written since the last
// start and starts watching the user's own mouse buttons.
void StartProgram();

// What pane 0 should say when the main window opens (the notice of such a
// crash report), once; "" after the first call or without one.
std::string TakeStartNotice();

// Reads the command line of the process: opens the activity log when
// `--log FILE` is given, or leaves the start notice that it could not.
void ApplyCommandLine();
void ApplyCommandLine(const std::vector<std::string>& args);
