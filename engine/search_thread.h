// One detached thread for the move search.
#pragma once

// Runs body on a new thread that nobody joins; false when none could be made.
bool StartDetachedThread(void (*body)());
