// "Program options": the dialog in which the user edits the ten settings.
// OK writes all ten to the settings file; Cancel writes nothing.
#pragma once

#include <string>

#include "settings/settings.h"
#include "ui/win32/dialog.h"

// What OK says, naming the file, when the settings cannot be written.
std::string SaveFailedMessage(const std::string& file);

class CProgramOptions : public ui::Dialog {
 public:
  CProgramOptions();
  ~CProgramOptions() override;

  // The values last exchanged with the controls.
  const SettingsValues& Form() const { return form_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

 private:
  // Dialog data exchange, in both directions.
  SettingsValues ReadControls() const;
  void WriteControls(const SettingsValues& form);
  void ApplyRules();
  void ShowSpeedCaption(int position);
  void Browse();

  SettingsValues form_;
  HICON playIcon_ = nullptr;
  HICON browseIcon_ = nullptr;
};
