// The user's own mouse buttons, told apart from the input this program
// sends. The key state cannot do it: the program's release ends the press
// the user's hand began. A low-level hook sees every button event with a
// mark for synthesized input (Wine sets it too) and the sender's extra
// information, which our own input carries as a tag of this process: what
// another program synthesizes (a remote-control tool, the tests' hands)
// counts as the user's.
//
// Which button a left-handed user's primary is in the hook's messages the
// documentation leaves open: the hook gets "the identifier of the mouse
// message", and mouse messages name logical buttons, but whether the swap is
// applied before the hook runs is not said, and Wine applies none. The hook
// learns it from our own presses, whose physical button we know; until one
// shows it, the hook's messages are taken to name buttons after the swap, as
// window messages do.
#include <atomic>

#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_desktop_impl.h"

namespace win32 {

namespace {

struct UserMouse {
  std::atomic<bool> watching{false};
  std::atomic<bool> down[2] = {false, false};  // by the hook's message: left, right
  std::atomic<std::uint32_t> presses[2] = {0u, 0u};
  // Our press sent and not yet seen by the hook: 1 + physical button, + 2
  // when the buttons were swapped; 0 none.
  std::atomic<int> ownPress{0};
  // Whether the hook's messages name the buttons after the swap; -1 until
  // one of our presses with swapped buttons has shown it.
  std::atomic<int> afterSwap{-1};
};

UserMouse& Mouse() {
  static UserMouse mouse;
  return mouse;
}

void Note(int button, bool down) {
  UserMouse& m = Mouse();
  if (down && !m.down[button].load()) m.presses[button].fetch_add(1);
  m.down[button].store(down);
}

void LearnFromOwnPress(int slot) {
  UserMouse& m = Mouse();
  const int sent = m.ownPress.exchange(0) - 1;
  // Unswapped buttons are the same before and after: nothing to learn.
  if (sent < 0 || (sent & 2) == 0) return;
  m.afterSwap.store(slot != (sent & 1) ? 1 : 0);
}

// Runs for every mouse event on the system: only a few loads and stores.
LRESULT CALLBACK LowLevelMouse(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    const bool ours = (event->flags & LLMHF_INJECTED) != 0 && event->dwExtraInfo == OwnInputTag();
    TakeMouseEvent(message, ours);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

// The hook's own thread, which does nothing but wait for messages: the
// system calls a low-level hook through its thread's message queue, and the
// user-interface thread sleeps through each drag it makes (every mouse on
// the system would stall for that long, and an unanswered hook is dropped).
DWORD WINAPI HookThread(void* ready) {
  // Whatever the hand holds at start (the key state names physical buttons);
  // no drag of ours is under way yet.
  const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  const int primary = UserPrimarySlot(swapped);
  Note(primary, (GetAsyncKeyState(swapped ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0);
  Note(1 - primary, (GetAsyncKeyState(swapped ? VK_LBUTTON : VK_RBUTTON) & 0x8000) != 0);
  const HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, LowLevelMouse, GetModuleHandleW(nullptr), 0);
  Mouse().watching.store(hook != nullptr);
  SetEvent(static_cast<HANDLE>(ready));
  if (hook == nullptr) return 0;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
  }
  UnhookWindowsHookEx(hook);
  return 0;
}

}  // namespace

ULONG_PTR OwnInputTag() {
  static const ULONG_PTR tag = static_cast<ULONG_PTR>(0x514D0000u) ^ GetCurrentProcessId();
  return tag;
}

void TakeMouseEvent(WPARAM message, bool ours) {
  if (ours) {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
      LearnFromOwnPress(message == WM_RBUTTONDOWN ? 1 : 0);
    }
    return;
  }
  switch (message) {
    case WM_LBUTTONDOWN:
      Note(0, true);
      break;
    case WM_LBUTTONUP:
      Note(0, false);
      break;
    case WM_RBUTTONDOWN:
      Note(1, true);
      break;
    case WM_RBUTTONUP:
      Note(1, false);
      break;
    default:
      break;
  }
}

void NoteOwnPress(int physical, bool swapped) {
  Mouse().ownPress.store(1 + (physical & 1) + (swapped ? 2 : 0));
}

int UserPrimarySlot(bool swapped) {
  if (!swapped) return 0;
  return Mouse().afterSwap.load() == 0 ? 1 : 0;
}

bool UserMouseWatched() { return Mouse().watching.load(); }

bool UserButtonDown(int slot) { return Mouse().down[slot & 1].load(); }

std::uint32_t UserButtonPresses(int slot) { return Mouse().presses[slot & 1].load(); }

}  // namespace win32

bool WatchUserMouse() {
  static const bool watching = [] {
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ready == nullptr) return false;
    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, 64 * 1024, win32::HookThread, ready,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
    if (thread != nullptr) {
      WaitForSingleObject(ready, 5000);
      CloseHandle(thread);
    }
    CloseHandle(ready);
    return win32::UserMouseWatched();
  }();
  return watching;
}
