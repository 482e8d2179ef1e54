// Drawing onto a CxImage canvas the way the window draws bitmaps: plain block
// copies, and transparent copies where pure white lets the canvas show through.
#pragma once

#include <cstdint>

#include "imaging/cximage.h"

// The see-through colour of every tile, marker and item picture.
constexpr bool IsTransparentWhite(RgbQuad pixel) {
  return pixel.red == 255 && pixel.green == 255 && pixel.blue == 255;
}

// Copies the width x height block of source at (srcX, srcY) to (x, y) of
// canvas, both counted from the top. Source pixels outside source come out
// black; whatever falls outside canvas is dropped.
void CopyBlock(CxImage* canvas, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, const CxImage& source, std::int32_t srcX, std::int32_t srcY);

// Draws all of image with its top-left at (x, y) of canvas, skipping pure
// white pixels; whatever falls outside canvas is dropped.
void DrawTransparent(CxImage* canvas, const CxImage& image, std::int32_t x, std::int32_t y);
