// The display's colours between the page and the capture (a colour-managed
// browser under the monitor's profile): learned from what is known to be on
// the screen once an anchor is found (its own pixels, the fixed parts of its
// screen), then undone on every capture before anything is read, so the
// reader matches as strictly as ever. A display whose colours cannot be
// learned is said so, and nothing is read off it.
#pragma once

#include "imaging/display_color.h"
#include "imaging/page_scale.h"
#include "screen/game_screen.h"

// The colours in force: identity while the display shows sRGB as it is.
extern DisplayColorModel DisplayColors;
// An anchor was seen under colours that no model explains; cleared when a
// model is learned or the anchor is found again as it is.
extern bool DisplayColorsNotUnderstood;
constexpr const char kColorsNotUnderstood[] = "colours of this display not understood";

// A capture as taken, turned into page colours in place. While a model is in
// force the capture as taken is kept for learning again.
void ApplyDisplayColors(Bitmap& capture);
// The capture as taken, in device pixels: the kept one, or else the device or
// page picture given (no model in force: they are the capture).
const CxImage* CaptureAsTaken(const CxImage* device);
void ResetDisplayColors();

// What learning found on a capture as taken: the model, the page mapping
// under which the anchor was proved, its screen code and centre (page pixels).
struct ColorFinding {
  DisplayColorModel model;
  PageMapping mapping;
  int state = 0;
  Point anchor;
};
enum class ColorLearning { NoAnchor, Learned, NotUnderstood };
// Looks for an anchor whatever the colours (its shape: which of its pixels
// share a colour and how the colours rank), at 1:1 and at any plausible
// scale, learns the colours from the known pixels around it, and proves the
// anchor again with the strict match through what was learned. pageOrigin as
// for MeasurePageScale. A page already measured at knownScale (not 1) is
// looked at there and at 1:1 only.
ColorLearning LearnDisplayColors(const CxImage& taken, const Point* pageOrigin, ColorFinding* out,
                                 double knownScale = 1.0);

// The known pixels of the screen with this anchor (state 1, 2, 3, page
// centre `anchor`) on a capture as taken under `mapping`: true when nearly all
// of them come back through the model in force. False tells that the display
// changed since the model was learned.
bool DisplayColorsFit(const CxImage& taken, const PageMapping& mapping, int state, Point anchor);
