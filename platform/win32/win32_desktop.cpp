#include "platform/win32/win32_desktop.h"

#include "platform/win32/win32_desktop_impl.h"

namespace win32 {

Win32Desktop::~Win32Desktop() {
  if (timerWindow_ != nullptr) DestroyWindow(timerWindow_);
}

}  // namespace win32

std::unique_ptr<Desktop> CreateWin32Desktop() { return std::make_unique<win32::Win32Desktop>(); }
