// Creates the desktop of a Wayland session through its desktop portal
// (GNOME, KDE): one remote desktop session with a screen cast of a monitor.
// Declares no D-Bus or PipeWire type, so the front end can include it freely.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/wayland/wayland_desktop.h"

struct PortalOptions {
  // Where a restore token is kept, for portals that give one (RemoteDesktop
  // version 2 and on): the user then consents once. Empty: none is kept.
  std::string tokenPath;
  // Told what the user is asked to do, before the desktop's own dialog asks it.
  std::function<void(const std::string&)> say;
  // How long the user has to answer the dialog.
  int consentTimeoutMs = 5 * 60 * 1000;
};

struct PortalFacts {
  std::uint32_t remoteDesktopVersion = 0;
  bool tokenKept = false;  // permission remembered for the next start
};

// Null, with the reason in *error, when there is no session bus, no portal
// with RemoteDesktop and ScreenCast, the user refused, or the cast's frames
// do not come. The monitor is the one window: the game is found in its
// picture, as on any Wayland desktop.
std::unique_ptr<WaylandDesktop> CreatePortalDesktop(const PortalOptions& options,
                                                    PortalFacts* facts, std::string* error);

// The portal's request object for a call made with handle_token `token` by
// the bus connection with unique name `uniqueName` (":1.42").
std::string PortalRequestPath(const std::string& uniqueName, const std::string& token);
