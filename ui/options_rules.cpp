#include "ui/options_rules.h"

#include <cstdio>

std::string ThinkSpeedCaption(int position) {
  char caption[64];
  std::snprintf(caption, sizeof caption, "Intelligence - Play speed        %d  ", position);
  return caption;
}

int ThinkSpeedShown(int thinkSpeed) {
  return thinkSpeed >= kThinkSpeedMin && thinkSpeed <= kThinkSpeedMax ? thinkSpeed
                                                                      : kThinkSpeedFallback;
}

SettingsValues OptionsFromSettings(const SettingsValues& current) {
  SettingsValues form = current;
  form.ThinkSpeed = ThinkSpeedShown(current.ThinkSpeed);
  return form;
}

SettingsValues OptionsDefaults() { return SettingsValues{}; }

void OnPlayAgainClicked(SettingsValues* form, bool wasChecked) {
  if (wasChecked && !form->AlwaysPlayAgain) form->PlayTime = kPlayTimeNeverStop;
}

void OnPlayTimeChosen(SettingsValues* form) { form->AlwaysPlayAgain = true; }
