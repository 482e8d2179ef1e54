#include "settings/settings.h"

std::int32_t ThinkSpeed = 3;
bool AlwaysHint = true;
bool MinimizeToTray = false;
bool AlwaysOnTop = true;
bool AlwaysPlayAgain = true;
std::int32_t PlayTime = 6;
bool HighScoreMode = false;
bool PlaySoundOnStart = false;
std::string SoundFile = "Zendor.wav";

void ResetSettingsToDefaults() {
  ThinkSpeed = 3;
  AlwaysHint = true;
  MinimizeToTray = false;
  AlwaysOnTop = true;
  AlwaysPlayAgain = true;
  PlayTime = 6;
  HighScoreMode = false;
  PlaySoundOnStart = false;
  SoundFile = "Zendor.wav";
}
