// The board display's window: the static control 1009 of the main window,
// subclassed so that it shows the picture MimboDisplay paints.
#pragma once

#include "ui/mimbo_display.h"
#include "ui/win32/dialog.h"

namespace ui {

class DisplayControl : public SubclassedControl {
 public:
  explicit DisplayControl(MimboDisplay& display) : display_(display) {}
  ~DisplayControl() override;

 protected:
  void OnAttached() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  MimboDisplay& display_;
};

}  // namespace ui
