// Placement rules of the main window: start-up positions, the high-DPI resize
// and collapsing, as plain arithmetic the window applies.
#pragma once

#include <array>
#include <cstdint>

#include "platform/desktop.h"
#include "res/resource_ids.h"

// Control ids of the main dialog, as the resource script has them.
inline constexpr int kIdAutoPlay = IDC_AUTOPLAY;
inline constexpr int kIdShowHint = IDC_SHOWHINT;
inline constexpr int kIdPlayHint = IDC_PLAYHINT;
inline constexpr int kIdCollapse = IDC_COLLAPSE;
inline constexpr int kIdBoardDisplay = IDC_DISPLAY;
inline constexpr int kIdCornerStatic = IDC_CORNER;

// One control's start-up rectangle in client pixels.
struct ControlPlacement {
  int id;
  Rect rect;
};
// Controls 1010, 1004, 1005, 1003, 1006 in the order they are placed, for a
// client area of width x height.
std::array<ControlPlacement, 5> StartupPlacements(std::int32_t clientWidth,
                                                  std::int32_t clientHeight);

// The board display's rectangle on high-DPI screens, tall enough for all ten
// rows of 20-pixel cells.
inline constexpr Rect kHighDpiDisplayRect{8, 11, 8 + 220, 11 + 200};

// The high-DPI resize: whether the window is resized, and to what size, for
// the screen's horizontal plus vertical logical pixels per inch and the skin
// bitmap's size.
struct DpiResize {
  bool resize = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const DpiResize&, const DpiResize&) = default;
};
DpiResize HighDpiResize(int dpiSum, std::int32_t skinWidth, std::int32_t skinHeight);

// Collapsing hides the board and pulls the buttons and the window's bottom up
// by this many pixels; expanding undoes it.
inline constexpr std::int32_t kCollapseStep = 251;

// Window rectangle (screen) and the four buttons 1003..1006 (client), as the
// collapse command moves them.
struct CollapseGeometry {
  Rect window;
  std::array<Rect, 4> buttons;
  friend bool operator==(const CollapseGeometry&, const CollapseGeometry&) = default;
};
// The geometry after one collapse (expanded is true) or expand (false).
CollapseGeometry ToggleCollapse(const CollapseGeometry& now, bool expanded);

// Enable rules of the hint buttons: no hints while playing, and Show Hint
// needs the board in view.
constexpr bool ShowHintEnabled(bool expanded, bool playing) { return expanded && !playing; }
constexpr bool PlayHintEnabled(bool playing) { return !playing; }
