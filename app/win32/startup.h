// What QuarroMimbo.exe does before its main window: the crash handlers first,
// then the command line.
#pragma once

#include <string>

// Installs the crash handlers, then reads the command line (`--log FILE`
// opens the activity log) and looks for a crash report written since the
// last start.
void StartProgram();

// What pane 0 should say when the main window opens (the notice of such a
// crash report), once; "" after the first call or without one.
std::string TakeStartNotice();

// Reads the command line of the process: opens the activity log when
// `--log FILE` is given.
void ApplyCommandLine();
