// The user's hand for the Wayland tests: keys and clicks sent through the
// same virtual devices the desktop uses, since a compositor without X has
// no xdotool.
//   wayland-input key ctrl+equal     (modifiers joined with +; a..z, 0..9,
//                                     equal, minus, pause)
//   wayland-input click X Y          (left button, screen pixels)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/wayland/wayland_desktop.h"

namespace {

int VirtualKeyOf(const std::string& name) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return name[0] - 'a' + 'A';
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
  if (name == "ctrl") return virtual_keys::Control;
  if (name == "equal" || name == "plus") return 0xBB;
  if (name == "minus") return 0xBD;
  if (name == "pause") return 0x13;
  return 0;
}

void Key(Desktop& d, int vk, bool up) {
  KeyInput k;
  k.virtualKey = static_cast<std::uint16_t>(vk);
  k.flags = up ? key_flags::KeyUp : 0;
  d.SendInput(Input::Key(k));
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto desktop = CreateWaylandDesktop(nullptr, &error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "wayland-input: %s\n", error.c_str());
    return 1;
  }
  if (args.size() == 2 && args[0] == "key") {
    std::vector<int> keys;
    for (std::size_t at = 0; at <= args[1].size();) {
      const std::size_t plus = args[1].find('+', at);
      const std::string name = args[1].substr(at, plus == std::string::npos ? plus : plus - at);
      const int vk = VirtualKeyOf(name);
      if (vk == 0) {
        std::fprintf(stderr, "wayland-input: no key \"%s\"\n", name.c_str());
        return 2;
      }
      keys.push_back(vk);
      if (plus == std::string::npos) break;
      at = plus + 1;
    }
    for (int vk : keys) Key(*desktop, vk, false), Pause(20);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) Key(*desktop, *it, true), Pause(20);
  } else if (args.size() == 3 && args[0] == "click") {
    const Size s = desktop->PrimaryScreenSize();
    MouseInput m;
    m.flags = mouse_flags::Move | mouse_flags::Absolute;
    m.dx = static_cast<std::int32_t>((std::atoll(args[1].c_str()) * 65536 + 32768) / s.width);
    m.dy = static_cast<std::int32_t>((std::atoll(args[2].c_str()) * 65536 + 32768) / s.height);
    desktop->SendInput(Input::Mouse(m));
    Pause(100);
    desktop->SendInput(Input::Mouse({0, 0, 0, mouse_flags::LeftDown}));
    Pause(80);
    desktop->SendInput(Input::Mouse({0, 0, 0, mouse_flags::LeftUp}));
  } else {
    std::fputs("usage: wayland-input key NAME[+NAME...] | click X Y\n", stderr);
    return 2;
  }
  // Everything sent has reached the compositor before the devices go.
  desktop->PumpMessages();
  Pause(100);
  return 0;
}
