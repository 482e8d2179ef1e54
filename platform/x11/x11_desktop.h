// Creates the desktop on an X11 display. Declares no X type, so the front
// end and its tests can include it without Xlib's macros.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/desktop.h"

// The Desktop plus what a program's own main loop needs on X11, where there is
// no message loop of the system's to lean on.
class X11Desktop : public Desktop {
 public:
  // Blocks until an X event arrives, Wake() is called, a timer is due, or
  // maxMs have passed, whichever is first. Dispatches nothing.
  virtual void WaitForMessages(std::uint32_t maxMs) = 0;
  // Grabs a key on the whole display (no modifier needed); onPress runs from
  // PumpMessages when it goes down. False when another client holds it.
  virtual bool GrabHotKey(int virtualKey, std::function<void()> onPress) = 0;
  // Safe from a signal handler: ends a WaitForMessages early.
  virtual void Wake() = 0;
  // Captures go through the shared-memory extension.
  virtual bool UsesSharedMemory() const = 0;
};

struct X11DesktopOptions {
  // Null: $DISPLAY.
  const char* displayName = nullptr;
  // Off: every capture is a plain XGetImage (a remote display has no choice).
  bool sharedMemory = true;
};

// Null when the display cannot be opened or lacks the XTest extension.
// Call on the thread that runs the timers: their handlers run there.
std::unique_ptr<X11Desktop> CreateX11Desktop(const X11DesktopOptions& options = {});
