// The reference game's screens as the assistant captures them: 24-bit
// CxImage pictures of the whole browser window.
#pragma once

#include "game/canvas.h"
#include "game/render.h"
#include "imaging/cximage.h"

namespace quarro {

bool ToImage(const Canvas& canvas, CxImage* out);
bool RenderWindowImage(const Game& game, const View& view, CxImage* out);
// A reference template as the resource generator writes it.
bool CutTemplateImage(const TemplateCut& cut, CxImage* out);

}  // namespace quarro
