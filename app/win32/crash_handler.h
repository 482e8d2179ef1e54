// Evidence when the program dies of its own fault: an unhandled structured
// exception on any thread, std::terminate, abort, a pure virtual call, the C
// runtime's invalid-parameter check, a stack overflow. Each writes a
// Crash-YYYYMMDD-HHMMSS folder beside the program (or in the user's temporary
// folder when the program's folder cannot be written) holding crash.dmp and
// crash.txt, then ends the process.
#pragma once

#include <string>

// Installs every handler; call first thing at start-up, on the main thread.
// `folder` is where reports go ("" for the program's folder).
void InstallCrashHandlers(const std::wstring& folder = L"");

// What the crash report says about the game board; the main window hands it
// each text it reads.
void NoteBoardTextForCrash(const std::string& boardText);

// The newest crash folder (beside the program or in the temporary folder)
// written since the program last started, or "" when there is none; records
// this start, so a crash is announced once.
std::string TakeNewCrashFolder(const std::wstring& folder = L"");
