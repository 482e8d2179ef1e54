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

// Coarse scales a seventh apart from 0.5 to 3, 1 left out (the 1:1 search
// covers it): a template's flat pixels stay on their colour a few per cent
// either side.
const std::vector<double>& CoarseScales();

// Searches the device capture of a window (device pixels) for the anchor
// templates inside `area` and for the home icon in the strip at the picture's
// right edge, at every plausible scale other than 1. A candidate counts only
// when its template is found again, as the 1:1 search wants it, on the page
// pixels computed under the candidate mapping, and those pixels stretched
// again give the capture back within rounding; of the scales that pass (a
// scale a per cent off passes on the template's patch too), the one that
// gives a wider part of the page back best. pageOrigin, when known
// (the page area's window), is the device pixel of the page's top-left and
// fixes the pixel phase; otherwise the phase is searched. False when nothing
// is found at any scale.
// withHome false leaves the home icon out (it was seen at the scale in force).
// onlyScale, when not 0, is the one scale tried: its phase is measured;
// otherwise the scales of `range`.
bool MeasurePageScale(const CxImage& device, const Point* pageOrigin, ItemRect area, bool withHome,
                      ScaleFinding* out, double onlyScale = 0, ScaleRange range = {});

// The capture in device pixels while PageScale is not 1:1 (GameSnapshot then
// holds its page pixels); null at 1:1.
extern Bitmap DeviceSnapshot;
// Takes a capture in device pixels (PageScale not 1:1): DeviceSnapshot
// becomes it, GameSnapshot its page pixels. lastPage is the page picture made
// from the last capture (the GameSnapshot it replaces, which nothing
// draws on): rows of the capture that are as they were keep their page pixels
// from then, since a watched board mostly stands still and the inverse is
// the dear part of a cycle.
void SetPageCapture(Bitmap device, Bitmap lastPage);
// The capture before the one in DeviceSnapshot, kept so that the next capture
// is made into its memory; null when there is none.
extern Bitmap SpareCapture;
// A capture of `area` (screen) written over DeviceSnapshot where it changed,
// each row compared as the desktop hands it over, and GameSnapshot made from
// it (lastPage, the page of the last capture, refreshed where it changed).
// False, nothing changed, when it cannot be: at 1:1, no last capture of that
// size, or a desktop that does not hand rows over. A capture that fails
// leaves both snapshots empty.
bool CapturePageOver(Desktop& desktop, const Rect& area, Bitmap& lastPage);

// Window-picture point to window device point under PageScale.
Point PageToDevice(Point page);
// The scale as a whole percent, for status and log texts.
int ScalePercent(double scale);
