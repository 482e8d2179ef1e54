// The browser families the reference game can present itself as: what sets
// them apart for a program looking at their windows (the top-level class, the
// class of the child that shows the page, how tall the frame above the page
// is). Shared by both presenters, the fake browser and quarro-game.exe.
#pragma once

#include <string>

namespace quarro {

enum class BrowserFamily { Chrome, InternetExplorer, Firefox };

constexpr BrowserFamily kBrowserFamilies[] = {BrowserFamily::Chrome, BrowserFamily::Firefox,
                                              BrowserFamily::InternetExplorer};

const char* TopLevelClassOf(BrowserFamily family);
// The window that shows the page. Firefox's content child has the top-level
// window's own class.
const char* PageClassOf(BrowserFamily family);
// The window between the frame and the page, as Internet Explorer has one
// ("Shell DocObject View"); nullptr when the page is the frame's own child.
const char* PageHostClassOf(BrowserFamily family);
// Tab strip and toolbars: window rows above the page area.
int FrameTopOf(BrowserFamily family);

// "chrome", "firefox", "ie".
std::string BrowserFamilyName(BrowserFamily family);
bool ParseBrowserFamily(const std::string& name, BrowserFamily* out);

}  // namespace quarro
