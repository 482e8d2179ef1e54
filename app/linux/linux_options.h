// The command line of quarro-mimbo, and where its settings live.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LinuxOptions {
  bool autoplay = false;  // start auto-play as soon as the game is found
  bool hint = false;      // say the hinted move in words
  std::string log;        // the activity log's file; empty: none
  double minutes = 0;     // end after this long; 0: run until stopped
  std::string desktop;    // "x11" or "wayland"; empty: chosen by the session
  bool help = false;
};

extern const char kLinuxUsage[];

// False, with the reason in *error, for an unknown word, a flag without its
// value, minutes that are not a positive number, or a desktop not named.
bool ParseLinuxArgs(const std::vector<std::string>& args, LinuxOptions* options,
                    std::string* error);

// $XDG_CONFIG_HOME/quarro-mimbo/Zendor.ini, or ~/.config/... when it is unset
// or not absolute (as the XDG rules say); empty when neither is known.
std::string LinuxSettingsPath(const char* xdgConfigHome, const char* home);

// Loads the settings file and brings ThinkSpeed onto the options dialog's
// slider (1 to 60; anything else is 3), as the Windows program does when its
// dialog opens: a think time of minutes, or none, is never used.
void LoadLinuxSettings(const std::string& path);

// In a Wayland session (XDG_SESSION_TYPE or WAYLAND_DISPLAY) the browsers are
// Wayland windows that X cannot see: what we can see, and how to start the
// browser where we can. Empty outside one.
std::string WaylandNotice(const char* sessionType, const char* waylandDisplay);

// Which desktop to play on when none is named: Wayland's where a Wayland
// display is set and no browser is an X11 window.
enum class DesktopKind { X11, Wayland };
DesktopKind ChooseDesktop(const char* waylandDisplay, bool x11BrowserShown);

// What the user is told to do to the browser's window where the program may
// not size it: the change of width and height in pixels, in words; empty
// for none.
std::string WindowChangeAdvice(int dw, int dh);

// Beside the settings file: where the desktop portal's restore token is
// kept; empty when the settings file has no place.
std::string PortalTokenPath(const std::string& settingsPath);

// What the user is told of the portal's consent: asked at every start where
// the portal keeps no permission (RemoteDesktop version 1), else whether it
// was kept for the next start.
std::string PortalConsentNote(std::uint32_t remoteDesktopVersion, bool tokenKept);
