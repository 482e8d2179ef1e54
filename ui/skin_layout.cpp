/*
 * Places the status panes from the client's bottom and right edges; only the first pane's left is
 * fixed.
 */
#include "ui/skin_layout.h"

std::array<Rect, kStatusPaneCount> StatusPaneRects(std::int32_t w, std::int32_t h) {
  return {{
      {9, h - 15, w - 75, h + 2},
      {w - 59, h - 15, w, h},
      {w - 218, h - 113, w - 116, h - 100},
      {w - 115, h - 113, w - 5, h - 100},
      {w - 218, h - 100, w - 5, h - 85},
  }};
}
