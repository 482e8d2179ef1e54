/*
 * Maps a browser family to the window class names, frame height and short name that tell it apart.
 * In the switches Chrome has no return of its own: it breaks out to the value after the switch,
 * which also keeps a return on every path. Parsing compares against the naming function, so a
 * changed name is accepted at once.
 */
#include "game/browser_family.h"

#include "game/render.h"

namespace quarro {

const char* TopLevelClassOf(BrowserFamily family) {
  switch (family) {
    case BrowserFamily::InternetExplorer:
      return "IEFrame";
    case BrowserFamily::Firefox:
      return "MozillaWindowClass";
    case BrowserFamily::Chrome:
      break;
  }
  return "Chrome_WidgetWin_1";
}

const char* PageClassOf(BrowserFamily family) {
  switch (family) {
    case BrowserFamily::InternetExplorer:
      return "Internet Explorer_Server";
    case BrowserFamily::Firefox:
      return "MozillaWindowClass";
    case BrowserFamily::Chrome:
      break;
  }
  return "Chrome_RenderWidgetHostHWND";
}

const char* PageHostClassOf(BrowserFamily family) {
  return family == BrowserFamily::InternetExplorer ? "Shell DocObject View" : nullptr;
}

int FrameTopOf(BrowserFamily family) {
  switch (family) {
    case BrowserFamily::InternetExplorer:
      return 96;  // address and tab row, then the command bar
    case BrowserFamily::Firefox:
      return 74;  // a slimmer tab strip and toolbar
    case BrowserFamily::Chrome:
      break;
  }
  return kFrameTop;
}

std::string BrowserFamilyName(BrowserFamily family) {
  switch (family) {
    case BrowserFamily::InternetExplorer:
      return "ie";
    case BrowserFamily::Firefox:
      return "firefox";
    case BrowserFamily::Chrome:
      break;
  }
  return "chrome";
}

// Matches the whole name, case included, so "ie" is found and "IE" is not. On failure *out keeps
// what the caller put there.
bool ParseBrowserFamily(const std::string& name, BrowserFamily* out) {
  for (BrowserFamily f : kBrowserFamilies) {
    if (BrowserFamilyName(f) == name) {
      *out = f;
      return true;
    }
  }
  return false;
}

}  // namespace quarro
