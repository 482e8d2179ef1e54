// Synthesized input through XTest, the cursor, key and button state. Button
// flags name physical buttons as on Windows; X applies the pointer mapping
// (a left-handed mapping is Windows' swapped buttons).
#include "platform/x11/x11_desktop_impl.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <string_view>

// XInput's name for absolute axes, which XTest's header brings in; ours is a
// mouse flag.
#undef Absolute

namespace x11 {
namespace {

// The Windows virtual keys the program and its tests send or watch.
KeySym KeySymFor(int virtualKey) {
  if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
  if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
  if (virtualKey >= 0x70 && virtualKey <= 0x7B) return XK_F1 + (virtualKey - 0x70);
  switch (virtualKey) {
    case 0x08:
      return XK_BackSpace;
    case 0x09:
      return XK_Tab;
    case 0x0D:
      return XK_Return;
    case 0x10:
    case 0xA0:
      return XK_Shift_L;
    case 0xA1:
      return XK_Shift_R;
    case 0x11:
    case 0xA2:
      return XK_Control_L;
    case 0xA3:
      return XK_Control_R;
    case 0x12:
    case 0xA4:
      return XK_Alt_L;
    case 0x13:
      return XK_Pause;
    case 0x1B:
      return XK_Escape;
    case 0x20:
      return XK_space;
    case 0x21:
      return XK_Prior;
    case 0x22:
      return XK_Next;
    case 0x23:
      return XK_End;
    case 0x24:
      return XK_Home;
    case 0x25:
      return XK_Left;
    case 0x26:
      return XK_Up;
    case 0x27:
      return XK_Right;
    case 0x28:
      return XK_Down;
    case 0x2D:
      return XK_Insert;
    case 0x2E:
      return XK_Delete;
    case 0xBB:
      return XK_plus;
    case 0xBD:
      return XK_minus;
    default:
      return NoSymbol;
  }
}

// What a sent key presses. The browser's zoom keys go to the keypad, whose
// plus, minus and 0 are the same keys on every layout: the main row's = is
// the 0 key of a German, Spanish or Nordic keyboard, and its 0 needs Shift on
// a French one, where Chromium then takes Ctrl+Shift+0 for no zoom key at all.
KeySym SentKeySymFor(int virtualKey) {
  switch (virtualKey) {
    case 0xBB:
      return XK_KP_Add;
    case 0xBD:
      return XK_KP_Subtract;
    case '0':
      return XK_KP_0;
    default:
      return KeySymFor(virtualKey);
  }
}

// The keypad's digits are its navigation keys while NumLock is off.
bool NeedsNumLock(KeySym sym) { return sym >= XK_KP_0 && sym <= XK_KP_9; }

// Physical button n (1 = left) of a Windows button flag or virtual key.
unsigned PhysicalButtonOfKey(int virtualKey) {
  switch (virtualKey) {
    case 0x01:
      return 1;
    case 0x02:
      return 3;
    case 0x04:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

bool XDesktop::SendInput(const Input& input) {
  ErrorTrap trap(display_);
  if (input.kind == Input::Kind::Keyboard) {
    const KeySym sym = SentKeySymFor(input.key.virtualKey);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (code == 0) return false;
    const bool up = (input.key.flags & key_flags::KeyUp) != 0;
    // NumLock is turned on for the keypad digit's press only, and back off
    // with its release, so the user's keypad is left as it was.
    if (!up && NeedsNumLock(sym) && !NumLockOn()) {
      TapNumLock();
      numLockFor_ = code;
    }
    XTestFakeKeyEvent(display_, code, up ? False : True, CurrentTime);
    if (up && numLockFor_ == code) {
      TapNumLock();
      numLockFor_ = 0;
    }
    XFlush(display_);
    return !trap.Failed();
  }
  const MouseInput& m = input.mouse;
  if ((m.flags & mouse_flags::Move) != 0) {
    if ((m.flags & mouse_flags::Absolute) != 0) {
      // 0..65535 over the primary monitor, or the whole desktop with the
      // virtual-desk flag, as Windows maps it.
      const bool desk = (m.flags & mouse_flags::VirtualDesk) != 0;
      const Rect area = desk ? VirtualScreen() : [&] {
        const Size s = PrimaryScreenSize();
        return Rect{0, 0, s.width, s.height};
      }();
      const auto scale = [](std::int32_t d, std::int32_t size) {
        const std::int64_t v = std::clamp<std::int64_t>(d, 0, 65535);
        return static_cast<std::int32_t>((v * size) >> 16);
      };
      const Point p =
          ToRoot({area.left + scale(m.dx, area.Width()), area.top + scale(m.dy, area.Height())});
      XTestFakeMotionEvent(display_, screen_, p.x, p.y, CurrentTime);
    } else {
      XTestFakeRelativeMotionEvent(display_, m.dx, m.dy, CurrentTime);
    }
  }
  static constexpr struct {
    std::uint32_t flag;
    unsigned button;
    bool down;
  } kButtons[] = {
      {mouse_flags::LeftDown, 1, true},   {mouse_flags::LeftUp, 1, false},
      {mouse_flags::RightDown, 3, true},  {mouse_flags::RightUp, 3, false},
      {mouse_flags::MiddleDown, 2, true}, {mouse_flags::MiddleUp, 2, false},
  };
  for (const auto& b : kButtons) {
    if ((m.flags & b.flag) != 0) {
      XTestFakeButtonEvent(display_, b.button, b.down ? True : False, CurrentTime);
    }
  }
  XFlush(display_);
  return !trap.Failed();
}

bool XDesktop::NumLockOn() {
  const unsigned mask = XkbKeysymToModifiers(display_, XK_Num_Lock);
  XkbStateRec state{};
  // Without a NumLock modifier there is nothing to turn on.
  if (mask == 0 || XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return true;
  return (state.locked_mods & mask) != 0;
}

void XDesktop::TapNumLock() {
  const KeyCode code = XKeysymToKeycode(display_, XK_Num_Lock);
  if (code == 0) return;
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
}

Point XDesktop::CursorPos() {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display_, root_, &root, &child, &x, &y, &wx, &wy, &mask)) return {};
  RefreshMonitors();
  return {x - origin_.x, y - origin_.y};
}

bool XDesktop::IsKeyDown(int virtualKey) {
  if (const unsigned physical = PhysicalButtonOfKey(virtualKey); physical != 0) {
    // The pointer's state names logical buttons; the key state names physical
    // ones, so go through the mapping.
    std::array<unsigned char, 32> map{};
    const int count = XGetPointerMapping(display_, map.data(), static_cast<int>(map.size()));
    const unsigned logical = static_cast<int>(physical) <= count ? map[physical - 1] : physical;
    if (logical < 1 || logical > 5) return false;
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display_, root_, &root, &child, &x, &y, &wx, &wy, &mask)) return false;
    return (mask & (Button1Mask << (logical - 1))) != 0;
  }
  const KeySym sym = KeySymFor(virtualKey);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (code == 0) return false;
  char keys[32];
  XQueryKeymap(display_, keys);
  return (keys[code / 8] & (1 << (code % 8))) != 0;
}

bool XDesktop::MouseButtonsSwapped() {
  std::array<unsigned char, 32> map{};
  const int count = XGetPointerMapping(display_, map.data(), static_cast<int>(map.size()));
  return count >= 3 && map[0] == 3 && map[2] == 1;
}

bool XDesktop::WatchHand() {
  if (handTried_) return hand_ != nullptr;
  handTried_ = true;
  int event = 0, error = 0, major = 2, minor = 2;
  if (!XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error) ||
      XIQueryVersion(display_, &major, &minor) != Success || major * 10 + minor < 22) {
    return false;
  }
  // Whatever client sends XTest input, it comes through the XTest device of
  // the master pointer it drives: ours is our client pointer's, or the first
  // master's, which the server takes while none is set.
  int master = 0;
  if (!XIGetClientPointer(display_, None, &master)) master = 0;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
  for (int i = 0; i < count && master <= 0; ++i) {
    if (devices[i].use == XIMasterPointer) master = devices[i].deviceid;
  }
  for (int i = 0; i < count; ++i) {
    const XIDeviceInfo& d = devices[i];
    if (d.use == XISlavePointer && d.attachment == master && d.name != nullptr &&
        std::string_view(d.name).find("XTEST") != std::string_view::npos) {
      xtestPointer_ = d.deviceid;
    }
  }
  XIFreeDeviceInfo(devices);
  if (xtestPointer_ < 0) return false;
  hand_ = XOpenDisplay(DisplayString(display_));
  if (hand_ == nullptr) return false;
  int handMajor = 2, handMinor = 2;
  XIQueryVersion(hand_, &handMajor, &handMinor);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
  XISelectEvents(hand_, DefaultRootWindow(hand_), &mask, 1);
  XSync(hand_, False);
  return true;
}

void XDesktop::TakeHandEvents(unsigned primary) {
  // A round trip: every event of input the server took before is then here.
  XSync(hand_, False);
  while (XPending(hand_) > 0) {
    XEvent e;
    XNextEvent(hand_, &e);
    XGenericEventCookie& cookie = e.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != xiOpcode_ ||
        !XGetEventData(hand_, &cookie)) {
      continue;
    }
    const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
    // A raw event names the physical button, before the pointer mapping.
    if (raw->sourceid != xtestPointer_ && raw->detail >= 1 && raw->detail < 32) {
      const std::uint32_t bit = 1u << raw->detail;
      if (cookie.evtype == XI_RawButtonPress) {
        if ((handDown_ & bit) == 0 && static_cast<unsigned>(raw->detail) == primary) {
          ++handPresses_;
        }
        handDown_ |= bit;
      } else if (cookie.evtype == XI_RawButtonRelease) {
        handDown_ &= ~bit;
      }
    }
    XFreeEventData(hand_, &cookie);
  }
}

Desktop::PrimaryButtonState XDesktop::UserPrimaryButton() {
  if (!WatchHand()) return Desktop::UserPrimaryButton();
  // The physical button that the pointer mapping makes button 1.
  std::array<unsigned char, 32> map{};
  const int count = XGetPointerMapping(display_, map.data(), static_cast<int>(map.size()));
  unsigned primary = 1;
  for (int i = 0; i < count; ++i) {
    if (map[static_cast<std::size_t>(i)] == 1) {
      primary = static_cast<unsigned>(i) + 1;
      break;
    }
  }
  TakeHandEvents(primary);
  PrimaryButtonState b;
  b.down = (handDown_ & (1u << primary)) != 0;
  b.presses = handPresses_;
  b.apart = true;
  return b;
}

bool XDesktop::GrabHotKey(int virtualKey, std::function<void()> onPress) {
  const KeySym sym = KeySymFor(virtualKey);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (code == 0 || !onPress) return false;
  ErrorTrap trap(display_);
  XGrabKey(display_, code, AnyModifier, root_, True, GrabModeAsync, GrabModeAsync);
  // Another client holding the key answers with an error, later.
  if (trap.Failed()) return false;
  hotKeys_[code] = std::move(onPress);
  return true;
}

}  // namespace x11
