#include "app/win32/stop_hotkey.h"

#include <commctrl.h>

namespace {

constexpr int kHotKeyId = 0x5151;
constexpr UINT_PTR kSubclassId = 0x5151;

struct StopKey {
  std::function<void()> stop;
  HWND tooltip = nullptr;
  bool registered = false;
};

LRESULT CALLBACK StopKeyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                             DWORD_PTR data) {
  auto* key = reinterpret_cast<StopKey*>(data);
  if (msg == WM_HOTKEY && wp == kHotKeyId) {
    if (key->stop) key->stop();
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    if (key->registered) UnregisterHotKey(hwnd, kHotKeyId);
    if (key->tooltip != nullptr) DestroyWindow(key->tooltip);
    RemoveWindowSubclass(hwnd, StopKeyProc, id);
    delete key;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

bool InstallStopHotKey(HWND dialog, HWND autoPlayButton, std::function<void()> stop) {
  auto* key = new StopKey{std::move(stop)};
  key->registered = RegisterHotKey(dialog, kHotKeyId, MOD_NOREPEAT, kStopHotKeyVirtualKey) != 0;
  if (!SetWindowSubclass(dialog, StopKeyProc, kSubclassId, reinterpret_cast<DWORD_PTR>(key))) {
    if (key->registered) UnregisterHotKey(dialog, kHotKeyId);
    delete key;
    return false;
  }
  key->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  if (key->tooltip != nullptr && autoPlayButton != nullptr) {
    static wchar_t text[] = L"Start or stop auto-play. Pause stops it from any window.";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(autoPlayButton);
    tool.lpszText = text;
    SendMessageW(key->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  return key->registered;
}
