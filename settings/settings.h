// The nine process-wide settings. They hold their defaults from program start,
// so a program that never finds its settings file behaves exactly like one
// that reads a file of defaults.
#pragma once

#include <cstdint>
#include <string>

extern std::int32_t ThinkSpeed;     // seconds of search budget
extern bool AlwaysHint;
extern bool MinimizeToTray;
extern bool AlwaysOnTop;
extern bool AlwaysPlayAgain;
extern std::int32_t PlayTime;       // index: 0..5 = 1..24 hours, 6 = no limit
extern bool HighScoreMode;
extern bool PlaySoundOnStart;
extern std::string SoundFile;

// Puts all nine back to their defaults (tests, and the options dialog's
// "Default" button).
void ResetSettingsToDefaults();
