#include "platform/x11/x11_test_display.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

TestDisplay::TestDisplay(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  server_ = fork();
  if (server_ == 0) {
    close(fds[0]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-br",
           "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the display number it took once it listens.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (server_ > 0 && poll(&p, 1, 10000) > 0) {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
}

TestDisplay::~TestDisplay() {
  if (display_ != nullptr) XCloseDisplay(display_);
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

Window TestDisplay::MakeWindow(int x, int y, int width, int height, unsigned long rgb,
                               const char* className, const char* title, Window parent) {
  const Window under = parent != 0 ? parent : DefaultRootWindow(display_);
  const Window w = XCreateSimpleWindow(display_, under, x, y, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, rgb);
  XClassHint hint{const_cast<char*>("mimbo-test"), const_cast<char*>(className)};
  XSetClassHint(display_, w, &hint);
  XStoreName(display_, w, title);
  XSelectInput(display_, w, ExposureMask | StructureNotifyMask);
  XMapWindow(display_, w);
  XEvent e;
  NextEvent(w, Expose, &e);
  XSync(display_, False);
  return w;
}

bool TestDisplay::SetLayout(const char* layout) {
  const std::string symbols = std::string("pc+") + layout + "+inet(evdev)";
  XkbComponentNamesRec names{};
  names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
  names.types = const_cast<char*>("complete");
  names.compat = const_cast<char*>("complete");
  names.symbols = const_cast<char*>(symbols.c_str());
  XkbDescPtr keymap =
      XkbGetKeyboardByName(display_, XkbUseCoreKbd, &names, XkbGBN_AllComponentsMask,
                           XkbGBN_AllComponentsMask & ~XkbGBN_GeometryMask, True);
  if (keymap == nullptr) return false;
  XkbFreeKeyboard(keymap, XkbAllComponentsMask, True);
  XSync(display_, False);
  return true;
}

bool TestDisplay::SetNumLock(bool on) {
  const unsigned mask = XkbKeysymToModifiers(display_, XK_Num_Lock);
  if (mask == 0 || !XkbLockModifiers(display_, XkbUseCoreKbd, mask, on ? mask : 0)) return false;
  XSync(display_, False);
  return NumLockOn() == on;
}

bool TestDisplay::NumLockOn() {
  const unsigned mask = XkbKeysymToModifiers(display_, XK_Num_Lock);
  XkbStateRec state{};
  return XkbGetState(display_, XkbUseCoreKbd, &state) == Success && (state.locked_mods & mask) != 0;
}

bool TestDisplay::DeviceButton(const char* device, unsigned button, bool down) {
  int count = 0;
  XDeviceInfo* list = XListInputDevices(display_, &count);
  XID id = 0;
  for (int i = 0; i < count; ++i) {
    if (list[i].name != nullptr && std::strcmp(list[i].name, device) == 0) id = list[i].id;
  }
  XFreeDeviceList(list);
  if (id == 0) return false;
  XDevice* handle = XOpenDevice(display_, id);
  if (handle == nullptr) return false;
  XTestFakeDeviceButtonEvent(display_, handle, button, down ? True : False, nullptr, 0,
                             CurrentTime);
  XCloseDevice(display_, handle);
  XSync(display_, False);
  return true;
}

void TestDisplay::Watch(Window w, long mask) {
  XSelectInput(display_, w, mask | ExposureMask | StructureNotifyMask);
  XSync(display_, False);
}

bool TestDisplay::NextEvent(Window w, int type, XEvent* out, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (XCheckTypedWindowEvent(display_, w, type, out)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}
