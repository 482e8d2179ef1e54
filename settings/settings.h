// The ten process-wide settings. They hold their defaults from program start,
// so a program that never finds its settings file behaves exactly like one
// that reads a file of defaults.
#pragma once

#include <cstdint>
#include <string>

extern std::int32_t ThinkSpeed;  // seconds of search budget
extern bool AlwaysHint;
extern bool MinimizeToTray;
extern bool AlwaysOnTop;
extern bool AlwaysPlayAgain;
extern std::int32_t PlayTime;  // index: 0..5 = 1..24 hours, 6 = no limit
extern bool HighScoreMode;
extern bool PlaySoundOnStart;
extern std::string SoundFile;
// The move search: 0 one ply, 1 the look-ahead, 2 the sampled search over
// the new pieces.
extern std::int32_t LookAhead;

// Puts all ten back to their defaults (tests, and the options dialog's
// "Default" button).
void ResetSettingsToDefaults();

class CConfig;

// Reads the ten settings from the settings file beside the executable, or
// from `config`'s file. Missing keys keep their defaults (a missing file
// gives all ten defaults); values are taken as read, without range checks.
// A play-time limit (PlayTime below 6) always turns AlwaysPlayAgain on; the
// file keeps what it says.
void LoadSettings();
void LoadSettings(const CConfig& config);

// The ten values as the options dialog hands them over for saving.
struct SettingsValues {
  std::int32_t ThinkSpeed = 3;
  bool AlwaysHint = true;
  bool MinimizeToTray = false;
  bool AlwaysOnTop = true;
  bool AlwaysPlayAgain = true;
  std::int32_t PlayTime = 6;
  bool HighScoreMode = false;
  bool PlaySoundOnStart = false;
  std::string SoundFile = "Zendor.wav";
  std::int32_t LookAhead = 0;
};

// The ten process-wide settings as they stand, and all ten replaced at once.
SettingsValues CurrentSettings();
void ApplySettings(const SettingsValues& values);

// Writes all ten keys, changed or not, keeping every other line of the file.
// All ten are written together or, on failure, none: the old file stays as
// it was. The result may be ignored (a failed save is silent to the user).
bool SaveSettings(const SettingsValues& values);
bool SaveSettings(const CConfig& config, const SettingsValues& values);

// The ten settings, one "key=value" line each, keys as in the file and in
// load order, flags as 0 or 1.
std::string SettingsAsText();
