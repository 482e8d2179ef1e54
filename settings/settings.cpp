#include "settings/settings.h"

#include "settings/config.h"

namespace {
// The one place the defaults are written down is SettingsValues.
const SettingsValues kDefaults;
}  // namespace

std::int32_t ThinkSpeed = kDefaults.ThinkSpeed;
bool AlwaysHint = kDefaults.AlwaysHint;
bool MinimizeToTray = kDefaults.MinimizeToTray;
bool AlwaysOnTop = kDefaults.AlwaysOnTop;
bool AlwaysPlayAgain = kDefaults.AlwaysPlayAgain;
std::int32_t PlayTime = kDefaults.PlayTime;
bool HighScoreMode = kDefaults.HighScoreMode;
bool PlaySoundOnStart = kDefaults.PlaySoundOnStart;
std::string SoundFile = kDefaults.SoundFile;
std::int32_t LookAhead = kDefaults.LookAhead;

void ApplySettings(const SettingsValues& v) {
  ThinkSpeed = v.ThinkSpeed;
  AlwaysHint = v.AlwaysHint;
  MinimizeToTray = v.MinimizeToTray;
  AlwaysOnTop = v.AlwaysOnTop;
  AlwaysPlayAgain = v.AlwaysPlayAgain;
  PlayTime = v.PlayTime;
  HighScoreMode = v.HighScoreMode;
  PlaySoundOnStart = v.PlaySoundOnStart;
  SoundFile = v.SoundFile;
  LookAhead = v.LookAhead;
}

void ResetSettingsToDefaults() { ApplySettings(kDefaults); }

void LoadSettings() { LoadSettings(CConfig()); }

void LoadSettings(const CConfig& config) {
  // One reading of the file serves all ten keys.
  const ini::Document file = config.Read();
  const SettingsValues& d = kDefaults;
  ThinkSpeed = file.GetInt("SPEED", "ThinkSpeed:", d.ThinkSpeed);
  AlwaysHint = file.GetInt("GENERAL", "AlwaysHint:", d.AlwaysHint) != 0;
  MinimizeToTray = file.GetInt("GENERAL", "MinimizeToTray:", d.MinimizeToTray) != 0;
  AlwaysOnTop = file.GetInt("GENERAL", "AlwaysOnTop:", d.AlwaysOnTop) != 0;
  AlwaysPlayAgain = file.GetInt("AUTO-PLAY", "AlwaysPlayAgain:", d.AlwaysPlayAgain) != 0;
  PlayTime = file.GetInt("AUTO-PLAY", "PlayTime:", d.PlayTime);
  HighScoreMode = file.GetInt("AUTO-PLAY", "highscore:", d.HighScoreMode) != 0;
  PlaySoundOnStart = file.GetInt("SOUND", "PlaySoundOnStart2:", d.PlaySoundOnStart) != 0;
  SoundFile = file.GetString("SOUND", "SoundFile:", d.SoundFile);
  // Files from before the look-ahead have no such key: the one-ply search.
  // 2 is the sampled search; any other number than 0 the look-ahead, as
  // when the key was a flag.
  const std::int32_t lookAhead = file.GetInt("SPEED", "LookAhead:", d.LookAhead);
  LookAhead = lookAhead == 2 ? 2 : (lookAhead != 0 ? 1 : 0);
  // A time limit only makes sense if auto-play goes on from game to game.
  if (PlayTime < 6) AlwaysPlayAgain = true;
}

SettingsValues CurrentSettings() {
  SettingsValues v;
  v.ThinkSpeed = ThinkSpeed;
  v.AlwaysHint = AlwaysHint;
  v.MinimizeToTray = MinimizeToTray;
  v.AlwaysOnTop = AlwaysOnTop;
  v.AlwaysPlayAgain = AlwaysPlayAgain;
  v.PlayTime = PlayTime;
  v.HighScoreMode = HighScoreMode;
  v.PlaySoundOnStart = PlaySoundOnStart;
  v.SoundFile = SoundFile;
  v.LookAhead = LookAhead;
  return v;
}

bool SaveSettings(const SettingsValues& values) { return SaveSettings(CConfig(), values); }

bool SaveSettings(const CConfig& config, const SettingsValues& v) {
  const auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  // This order gives a new file the sections SPEED, GENERAL, AUTO-PLAY, SOUND
  // with "highscore:" last in AUTO-PLAY, and "LookAhead:" after "ThinkSpeed:".
  return config.Update([&](ini::Document& doc) {
    return doc.Set("SPEED", "ThinkSpeed:", std::to_string(v.ThinkSpeed)) &&
           doc.Set("GENERAL", "AlwaysHint:", flag(v.AlwaysHint)) &&
           doc.Set("GENERAL", "MinimizeToTray:", flag(v.MinimizeToTray)) &&
           doc.Set("GENERAL", "AlwaysOnTop:", flag(v.AlwaysOnTop)) &&
           doc.Set("AUTO-PLAY", "AlwaysPlayAgain:", flag(v.AlwaysPlayAgain)) &&
           doc.Set("AUTO-PLAY", "PlayTime:", std::to_string(v.PlayTime)) &&
           doc.Set("SOUND", "PlaySoundOnStart2:", flag(v.PlaySoundOnStart)) &&
           doc.Set("SOUND", "SoundFile:", v.SoundFile) &&
           doc.Set("AUTO-PLAY", "highscore:", flag(v.HighScoreMode)) &&
           doc.Set("SPEED", "LookAhead:", std::to_string(v.LookAhead));
  });
}

std::string SettingsAsText() {
  const auto line = [](const char* key, std::int64_t value) {
    return std::string(key) + "=" + std::to_string(value) + "\n";
  };
  return line("ThinkSpeed:", ThinkSpeed) + line("AlwaysHint:", AlwaysHint) +
         line("MinimizeToTray:", MinimizeToTray) + line("AlwaysOnTop:", AlwaysOnTop) +
         line("AlwaysPlayAgain:", AlwaysPlayAgain) + line("PlayTime:", PlayTime) +
         line("highscore:", HighScoreMode) + line("PlaySoundOnStart2:", PlaySoundOnStart) +
         "SoundFile:=" + SoundFile + "\n" + line("LookAhead:", LookAhead);
}
