// The game's page at a scale other than one device pixel per page pixel: the
// scale is measured on the capture (an anchor or the home icon found at its
// scale, then proved on page pixels), never taken from the zoom set or the
// DPI reported. The locator turns each capture back into page pixels with it,
// and the executor maps its points the other way.
#pragma once

#include "imaging/page_scale.h"
#include "screen/game_screen.h"

// The game window's page mapping: window-picture pixels (GameSnapshot, the
// reader's coordinates) to device pixels of the window. Identity at 1:1.
extern PageMapping PageScale;

// What MeasurePageScale found: the mapping, the screen code of the anchor (1,
// 2 or 3; 7 for the home icon) and its centre in page pixels.
struct ScaleFinding {
  PageMapping mapping;
  int state = 0;
  Point centre;
};

// Searches the device capture of a window (device pixels) for the anchor
// templates inside `area` and for the home icon in the strip at the picture's
// right edge, at every plausible scale other than 1. A candidate counts only
// when its template is found again, exactly as the 1:1 search wants it, on the
// page pixels computed under the candidate mapping. pageOrigin, when known
// (the page area's window), is the device pixel of the page's top-left and
// fixes the pixel phase; otherwise the phase is searched. False when nothing
// is found at any scale.
bool MeasurePageScale(const CxImage& device, const Point* pageOrigin, ItemRect area,
                      ScaleFinding* out);

// Window-picture point to window device point under PageScale.
Point PageToDevice(Point page);
// The scale as a whole percent, for status and log texts.
int ScalePercent(double scale);
