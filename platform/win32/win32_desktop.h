// Creates the Windows desktop. Portable-safe: declares no Windows type, so the
// program's start-up code can include it without <windows.h>.
#pragma once

#include <memory>

#include "platform/desktop.h"

// Call on the user-interface thread: window timers belong to the thread that
// creates the desktop, and their handlers run there.
std::unique_ptr<Desktop> CreateWin32Desktop();
