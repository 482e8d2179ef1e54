// The stop key: Pause stops auto-play from anywhere, whichever window has the
// focus (the game has it while the program plays). Browsers and the game leave
// Pause alone, and it types no character on any keyboard layout.
#pragma once

#include <functional>

#include "platform/win32/win32_api.h"

constexpr UINT kStopHotKeyVirtualKey = VK_PAUSE;
constexpr const char* kStopHotKeyName = "Pause";

// Registers the key for `dialog` and runs `stop` when it is pressed; gives the
// AutoPlay button a tooltip that names the key. Both go with the dialog.
// False when another program already holds the key (the button still works).
bool InstallStopHotKey(HWND dialog, HWND autoPlayButton, std::function<void()> stop);
