// The options dialog's rules, on the ten values its controls hold.
#pragma once

#include <array>
#include <string>

#include "settings/settings.h"

inline constexpr int kThinkSpeedMin = 1;
inline constexpr int kThinkSpeedMax = 60;
// Shown (and used) when the settings file holds a speed off the slider.
inline constexpr int kThinkSpeedFallback = 3;
inline constexpr int kPlayTimeNeverStop = 6;

// The play-time list, in index order.
inline constexpr std::array<const char*, 7> kPlayTimeItems{
    "1 hour", "2 hour", "4 hour", "8 hour", "16 hour", "24 hour", "Never Stop"};

// The caption of the speed group box for a slider position.
std::string ThinkSpeedCaption(int position);

// The speed the slider opens at: the setting, or the fallback when off range.
int ThinkSpeedShown(int thinkSpeed);

// What the dialog's controls start with: the current settings, the speed
// brought onto the slider.
SettingsValues OptionsFromSettings(const SettingsValues& current);

// What "Default" puts into the controls.
SettingsValues OptionsDefaults();

// Sound rule: path box, play and browse buttons are usable only while the
// start-up sound is on.
constexpr bool SoundControlsEnabled(const SettingsValues& form) { return form.PlaySoundOnStart; }
// Play-again rule: the play-time list is usable only while "Always play again"
// is checked.
constexpr bool PlayTimeListEnabled(const SettingsValues& form) { return form.AlwaysPlayAgain; }

// "Always play again" was clicked; form holds the controls after the click.
// Unchecking it resets the list to "Never Stop".
void OnPlayAgainClicked(SettingsValues* form, bool wasChecked);
// A play-time entry was chosen: playing again goes with a time limit.
void OnPlayTimeChosen(SettingsValues* form);
