// The colour value every layer shares: the pictures, the desktop that fills
// them and the code that reads them. It sits below all of them so that none
// has to reach into another for it.
#pragma once

#include <cstdint>

// 24-bit RGB with red in the low byte, green in the second, blue in the third.
using Color = std::uint32_t;
constexpr Color MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Color{r} | (Color{g} << 8) | (Color{b} << 16);
}
constexpr std::uint8_t RedOf(Color c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t GreenOf(Color c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t BlueOf(Color c) { return static_cast<std::uint8_t>(c >> 16); }
