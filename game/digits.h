// The game's own digit faces: the score and token numbers on the end-of-game
// panel are drawn from the same run-length glyphs the assistant reads them by.
#pragma once

#include "game/canvas.h"

namespace quarro {

// Large: the 17-row bold digits; Small: the 13-row ones.
enum class DigitFace { Large, Small };

// Draws value (negative as 0) with its first glyph's leading blank column at
// x and its top row at y, glyphs one blank column apart. Returns the width.
int DrawNumber(Canvas& canvas, int x, int y, int value, DigitFace face, Color ink);

}  // namespace quarro
