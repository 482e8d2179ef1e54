// The assistant's own pictures: the window skin, the picture buttons, the
// piece sheet of the board display, the hint markers and the icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/canvas.h"

struct ArtBitmap {
  int id;
  quarro::Canvas picture;
};
std::vector<ArtBitmap> ProgramArtwork();

// An icon file with one 32-bit image per given size.
struct ArtIcon {
  int id;
  std::vector<quarro::Canvas> images;  // each with its own alpha in a mask
  std::vector<std::vector<std::uint8_t>> alpha;
};
std::vector<ArtIcon> ProgramIcons();
std::vector<std::uint8_t> EncodeIco(const ArtIcon& icon);
