// Creates the desktop of a wlroots Wayland compositor (sway and its kin).
// Declares no Wayland type, so the front end can include it freely.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/desktop.h"

// The Desktop plus what a program's own main loop needs. Wayland tells a
// client no window's place or size, and lets it move none: every browser
// window is the whole output, the game is found in its picture by its
// pixels, and a resize is refused (the size asked for is kept, to tell the
// user).
class WaylandDesktop : public Desktop {
 public:
  // Blocks until a Wayland event arrives, Wake() is called, a timer is due,
  // or maxMs have passed, whichever is first. Dispatches nothing.
  virtual void WaitForMessages(std::uint32_t maxMs) = 0;
  // Safe from a signal handler: ends a WaitForMessages early.
  virtual void Wake() = 0;
  // The outer size last asked of ResizeWindow, and how many times one was
  // asked; zero times: none yet.
  virtual std::uint32_t RefusedResizes(Size* lastAsked) const = 0;
};

// Null, with the reason in *error, when the display cannot be reached or the
// compositor lacks one of the protocols it needs (screen copy, virtual
// pointer and keyboard, foreign toplevels). Null displayName: $WAYLAND_DISPLAY.
std::unique_ptr<WaylandDesktop> CreateWaylandDesktop(const char* displayName, std::string* error);
