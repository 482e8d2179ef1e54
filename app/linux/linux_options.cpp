/*
 * Turns the Linux program's arguments, environment values and settings file into options, paths
 * and sentences for the user. Apart from LoadLinuxSettings, which changes the global settings, the
 * functions keep no state and work from their parameters alone; the caller reads the environment
 * and does the printing. Failure or "nothing to say" comes back as false with a reason, or as an
 * empty string. The path from LinuxSettingsPath feeds both LoadLinuxSettings and PortalTokenPath,
 * so it has to be worked out first.
 */
#include "app/linux/linux_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "settings/config.h"
#include "settings/settings.h"
#include "ui/options_rules.h"

const char kLinuxUsage[] =
    "usage: quarro-mimbo [--autoplay] [--hint] [--log FILE] [--minutes M]\n"
    "                    [--desktop x11|wayland]\n"
    "  --autoplay   start auto-play as soon as the game is found\n"
    "  --hint       say the hinted move in words\n"
    "  --log FILE   write the activity log to FILE\n"
    "  --minutes M  end after M minutes\n"
    "  --desktop x11|wayland\n"
    "               play on that desktop; by default Wayland's (a wlroots compositor\n"
    "               such as sway, else the desktop portal of GNOME or KDE) when\n"
    "               WAYLAND_DISPLAY is set and no browser is an X11 window\n"
    "Pause (from any window) stops auto-play; Ctrl+C ends the program.\n"
    "On Wayland no key reaches us from another window: Ctrl+C in this terminal\n"
    "stops auto-play and ends the program. Wayland lets no program size another's\n"
    "window: when the page is not 848 x 600, a line says which size to make it.\n"
    "Through the desktop portal (GNOME, KDE) the desktop asks whether this program\n"
    "may see the screen and use the mouse and keyboard: allow remote interaction\n"
    "and share the screen. Where the portal keeps no permission (RemoteDesktop\n"
    "version 1) it asks at every start; else the permission is kept beside the\n"
    "settings and asked for once. There the portal shows where the pointer is:\n"
    "moving the mouse while auto-play runs stops it.\n";

// Starts from the defaults, so nothing of an earlier parse survives, then reads left to right: a
// repeated option keeps its last value. On failure *options still holds what was read before the
// bad word; on success *error is left untouched.
bool ParseLinuxArgs(const std::vector<std::string>& args, LinuxOptions* options,
                    std::string* error) {
  *options = LinuxOptions{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--autoplay") {
      options->autoplay = true;
    } else if (a == "--hint") {
      options->hint = true;
    } else if (a == "--help" || a == "-h") {
      options->help = true;
    } else if (a == "--log" || a == "--minutes" || a == "--desktop") {
      // The size test must come first, since args[i + 1] does not exist after the last word. The
      // next word is taken as the value whatever it looks like, even when it starts with dashes.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = a + " needs a value";
        return false;
      }
      // Stepping i here keeps the loop from reading the value again as an option of its own.
      const std::string& value = args[++i];
      if (a == "--log") {
        options->log = value;
        continue;
      }
      if (a == "--desktop") {
        if (value != "x11" && value != "wayland") {
          *error = "--desktop is x11 or wayland, not \"" + value + "\"";
          return false;
        }
        options->desktop = value;
        continue;
      }
      char* end = nullptr;
      const double m = std::strtod(value.c_str(), &end);
      // strtod reports no error by itself: end still at the start means no number was read, and a
      // character left at end means trailing text, as in "5x". It also accepts "nan" and "inf",
      // which isfinite turns away.
      if (end == value.c_str() || *end != '\0' || !std::isfinite(m) || m <= 0 || m > 1e6) {
        *error = "--minutes wants a positive number, not \"" + value + "\"";
        return false;
      }
      options->minutes = m;
    } else {
      *error = "unknown argument \"" + a + "\"";
      return false;
    }
  }
  return true;
}

std::string LinuxSettingsPath(const char* xdgConfigHome, const char* home) {
  std::string base;
  // Testing the first character covers empty and relative values at once. HOME need only be
  // non-empty.
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    base = xdgConfigHome;
  } else if (home != nullptr && home[0] != '\0') {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/quarro-mimbo/Zendor.ini";
}

void LoadLinuxSettings(const std::string& path) {
  // The file has to be loaded first: ThinkSpeedShown corrects the value just read, and a later
  // load would put the raw one back.
  LoadSettings(CConfig(path));
  ThinkSpeed = ThinkSpeedShown(ThinkSpeed);
}

std::string WaylandNotice(const char* sessionType, const char* waylandDisplay) {
  // Either sign is enough. The session type must match exactly, while any non-empty display name
  // counts, so "x11" with "wayland-1" still gives the notice.
  const bool wayland = (sessionType != nullptr && std::strcmp(sessionType, "wayland") == 0) ||
                       (waylandDisplay != nullptr && waylandDisplay[0] != '\0');
  if (!wayland) return {};
  return "This is a Wayland session: only X11 windows (XWayland) can be seen and played. "
         "Start the browser as an X11 window: Firefox with MOZ_ENABLE_WAYLAND=0 in its "
         "environment, Chromium with --ozone-platform=x11.";
}

DesktopKind ChooseDesktop(const char* waylandDisplay, bool x11BrowserShown) {
  const bool wayland = waylandDisplay != nullptr && waylandDisplay[0] != '\0';
  return wayland && !x11BrowserShown ? DesktopKind::Wayland : DesktopKind::X11;
}

// Positive numbers mean the window must grow, negative ones that it must shrink: (-157, -73) gives
// "157 pixels narrower and 73 pixels shorter".
std::string WindowChangeAdvice(int dw, int dh) {
  auto change = [](int d, const char* more, const char* less) {
    return std::to_string(d < 0 ? -d : d) + (d == 1 || d == -1 ? " pixel " : " pixels ") +
           (d < 0 ? less : more);
  };
  std::string what;
  if (dw != 0) what = change(dw, "wider", "narrower");
  // The joining "and" appears only when a width change was already written, so (0, 12) reads "12
  // pixels taller".
  if (dh != 0) what += (what.empty() ? "" : " and ") + change(dh, "taller", "shorter");
  if (what.empty()) return {};
  return "Wayland lets no program size the browser's window: make it " + what +
         ", so that the page is 848 x 600";
}

std::string PortalTokenPath(const std::string& settingsPath) {
  // An empty settings path has no slash, so "no place for settings" carries over to the token.
  // Keeping slash + 1 characters leaves the separator in.
  const std::size_t slash = settingsPath.rfind('/');
  if (slash == std::string::npos) return {};
  return settingsPath.substr(0, slash + 1) + "portal-token";
}

std::string PortalConsentNote(std::uint32_t remoteDesktopVersion, bool tokenKept) {
  // Tested before tokenKept, which therefore has no say below version 2.
  if (remoteDesktopVersion < 2) {
    return "This desktop's portal keeps no permission (RemoteDesktop version " +
           std::to_string(remoteDesktopVersion) + "): it asks you again at every start";
  }
  return tokenKept ? "The desktop keeps your permission for the next start"
                   : "The desktop kept no permission: it will ask you again at the next start";
}
