// A private X server for one test: Xvfb on a free display number, with a black
// root, and a client connection of the test's own to make plain windows with.
// Tests never touch the user's display.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

class TestDisplay {
 public:
  TestDisplay(int width = 1024, int height = 768);
  ~TestDisplay();
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  bool Ok() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }
  Display* X() const { return display_; }

  // A mapped top-level window filled with one colour (0xRRGGBB), with a class
  // and a title. Waits until the server shows it.
  Window MakeWindow(int x, int y, int width, int height, unsigned long rgb,
                    const char* className = "MimboTest", const char* title = "test window",
                    Window parent = 0);
  // The keyboard layout ("us", "de"...), as setxkbmap gives it.
  bool SetLayout(const char* layout);
  // NumLock locked on or off.
  bool SetNumLock(bool on);
  bool NumLockOn();
  // A button event made through the input device of that name ("Xvfb
  // mouse"), not through XTest's own devices: input from another hand.
  bool DeviceButton(const char* device, unsigned button, bool down);
  // Events of `mask` on a window, selected now.
  void Watch(Window w, long mask);
  // The next event of `type` for w within timeoutMs; false when none came.
  bool NextEvent(Window w, int type, XEvent* out, int timeoutMs = 2000);

 private:
  pid_t server_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};
