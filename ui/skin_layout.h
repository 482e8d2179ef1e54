// Geometry of the skinned main window that does not need the window system.
#pragma once

#include <array>
#include <cstdint>

#include "platform/desktop.h"

inline constexpr int kStatusPaneCount = 5;

// The five status text rectangles for a client area of width x height.
std::array<Rect, kStatusPaneCount> StatusPaneRects(std::int32_t width, std::int32_t height);

// Status font: Arial, 10 points at a fixed 96 / 72 pixels per point (the
// screen's own resolution is deliberately ignored), as a font height.
inline constexpr std::int32_t kStatusFontHeight = -13;
inline constexpr const char* kStatusFontFace = "Arial";
inline constexpr std::int32_t kStatusFontWeight = 400;

// The skin row painted at the top of the client area.
constexpr std::int32_t SkinTopRow(bool expanded, std::int32_t collapsedOffset) {
  return expanded ? 0 : collapsedOffset;
}

// The four pictures of a button look: normal, hover, pressed, disabled.
struct ButtonLook {
  int normal, hover, pressed, disabled;
  friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
};
inline constexpr ButtonLook kAutoPlayLook{150, 151, 152, 164};
inline constexpr ButtonLook kStopLook{153, 154, 155, 159};
inline constexpr ButtonLook kShowHintLook{147, 148, 149, 163};
inline constexpr ButtonLook kPlayHintLook{144, 145, 146, 162};
inline constexpr ButtonLook kCollapseLook{138, 139, 140, 160};
inline constexpr ButtonLook kExpandLook{141, 142, 143, 161};

// Which picture a picture button shows. Hover wins over disabled, so a button
// disabled under the mouse keeps its hover picture until the mouse moves.
constexpr int ButtonImageFor(const ButtonLook& look, bool pressed, bool hover, bool disabled) {
  if (pressed) return look.pressed;
  if (hover) return look.hover;
  if (disabled) return look.disabled;
  return look.normal;
}
