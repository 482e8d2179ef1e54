// Where to put the page zoom so the game is read at its best: one device
// pixel per page pixel when a zoom step gives it, else the step nearest above
// it at which the whole page fits the screen. A pure function; the locator
// presses the keys one step at a time and measures after each.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop.h"

enum class ZoomFamily {
  Chromium,  // Chrome, Edge, Internet Explorer: exact fractions
  Firefox,   // a device pixel of whole 1/60 CSS pixels
  None,      // a browser whose zoom keys are not known: left as it is
};

// The family's zoom steps as factors, ascending.
const std::vector<double>& ZoomSteps(ZoomFamily family);
// Device pixels per page pixel at a display scale and a zoom.
double PageScaleAt(ZoomFamily family, double display, double zoom);

struct ZoomPlan {
  bool playable = false;
  // Ctrl+plus presses after Ctrl+0 (negative: Ctrl+minus).
  int steps = 0;
  double zoom = 1.0;
  double scale = 1.0;
  // The page area for 848 x 600 page pixels, in device pixels.
  Size page;
  // Why the page cannot be played, when it cannot.
  std::string reason;
};

// display: the display scale; defaultZoom: where Ctrl+0 goes; workArea: the
// monitor's work area; frame: the browser's frame around the page at this
// display scale (added width and height), all in device pixels.
ZoomPlan PlanZoom(ZoomFamily family, double display, double defaultZoom, Size workArea, Size frame);

// The page area in device pixels for the game's page at a scale.
Size PageAreaAt(double scale);
