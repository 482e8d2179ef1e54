#include "platform/desktop.h"

#include <cstdio>
#include <cstdlib>

namespace {
Desktop* installed = nullptr;
}

Desktop::PrimaryButtonState Desktop::UserPrimaryButton() {
  PrimaryButtonState b;
  b.down = IsKeyDown(MouseButtonsSwapped() ? virtual_keys::RightButton : virtual_keys::LeftButton);
  return b;
}

Desktop& CurrentDesktop() {
  // Using the desktop before start-up installed one is a programming error;
  // stop with a message rather than through a null reference.
  if (installed == nullptr) {
    std::fputs("internal error: no desktop installed\n", stderr);
    std::abort();
  }
  return *installed;
}

bool HasDesktop() { return installed != nullptr; }

void InstallDesktop(Desktop* desktop) { installed = desktop; }

Rect Desktop::WorkArea(WindowHandle) {
  const Size s = PrimaryScreenSize();
  return {0, 0, s.width, s.height};
}
