// Creates the Windows desktop. Portable-safe: declares no Windows type, so the
// program's start-up code can include it without <windows.h>.
#pragma once

#include <memory>

#include "platform/desktop.h"

// Call on the user-interface thread: window timers belong to the thread that
// creates the desktop, and their handlers run there.
std::unique_ptr<Desktop> CreateWin32Desktop();

// Starts telling the user's own mouse buttons from the input this program
// sends (a low-level mouse hook on a thread of its own); from then on the
// desktop's UserPrimaryButton answers from it. False when the hook cannot
// be set: the key state answers then, as before.
bool WatchUserMouse();
