#include "ui/main_layout.h"

namespace {

constexpr Rect At(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return {x, y, x + w, y + h};
}

Rect Shifted(Rect r, std::int32_t dy) { return {r.left, r.top + dy, r.right, r.bottom + dy}; }

}  // namespace

std::array<ControlPlacement, 5> StartupPlacements(std::int32_t clientWidth,
                                                  std::int32_t clientHeight) {
  return {{
      {kIdCornerStatic, At(clientWidth - 75, clientHeight - 17, 71, 14)},
      {kIdShowHint, At(38, 260, 76, 24)},
      {kIdPlayHint, At(38, 286, 76, 24)},
      {kIdAutoPlay, At(119, 260, 76, 24)},
      {kIdCollapse, At(119, 286, 76, 24)},
  }};
}

DpiResize HighDpiResize(int dpiSum, std::int32_t skinWidth, std::int32_t skinHeight) {
  if (dpiSum < 194) return {};
  const double heightFactor = dpiSum < 242 ? 1.18 : dpiSum < 290 ? 1.21 : 1.39;
  return {true, static_cast<std::int32_t>(skinWidth * 1.03),
          static_cast<std::int32_t>(skinHeight * heightFactor)};
}

CollapseGeometry ToggleCollapse(const CollapseGeometry& now, bool expanded) {
  const std::int32_t dy = expanded ? -kCollapseStep : kCollapseStep;
  CollapseGeometry next = now;
  next.window.bottom += dy;
  for (Rect& button : next.buttons) button = Shifted(button, dy);
  return next;
}
