// The animal faces of the reference game, one animal per kind, and the two
// marks a piece can carry.
#pragma once

#include "game/canvas.h"
#include "game/rules.h"

namespace quarro {

// Draws piece p for the board cell whose reference pixel is (x, y): the face
// is centred 4 pixels below it, the mark A gem sits below right and the mark B
// star above left, inside the 45-pixel cell.
void DrawPiece(Canvas& canvas, int x, int y, Piece p, bool shadow = true);

// The key colour of each kind, the one its face is filled with.
Color KindColor(int kind);

}  // namespace quarro
