// Where to put the page zoom so the game is read at its best: one device
// pixel per page pixel when a zoom step gives it, else the step nearest above
// it at which the whole page fits the screen. A pure function; the locator
// presses the keys one step at a time and measures after each.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "imaging/page_scale.h"
#include "platform/desktop.h"

enum class ZoomFamily {
  Chromium,  // Chrome, Edge, Internet Explorer: exact fractions
  Firefox,   // a device pixel of whole 1/60 CSS pixels
  None,      // a browser whose zoom keys are not known: left as it is
};

// Below half a device pixel per page pixel the game's digits and edges are
// lost: no step smaller is chosen.
constexpr double kSmallestReadableScale = 0.5;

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

// No zoom step moves the page by less than 5 %: a scale measured this near
// (a share of the scale) to another is that scale, read a hair off, as on a
// picture caught while the browser redrew or one a real browser draws a
// little unlike the templates.
constexpr double kSameScaleTolerance = 0.03;
inline bool NearScale(double measured, double scale) {
  return std::abs(measured - scale) < kSameScaleTolerance * scale;
}

// The same choice made one key at a time on what is measured after each
// press, for a browser whose family, display scale and default zoom are not
// known: the page's scale is all the locator can see.
class ZoomStepper {
 public:
  enum class Key { None, ZoomIn, ZoomOut };

  // After a zoom reset: the next measurement is the first.
  void Start();
  // Stops stepping where the page is (another window, a hint move).
  void Stop() { active_ = false; }
  bool Active() const { return active_; }
  // Stepping ended without a step at which the page fits.
  bool CannotFit() const { return cannotFit_; }
  // The page's scale measured after the last press (or the reset), and
  // whether 848 x 600 page pixels at that scale fit the work area with the
  // browser's frame. Returns the key to press next; None when stepping is over.
  Key Measured(double scale, bool fits);

  double StartScale() const { return startScale_; }
  // Where the page's scale can be after the last key: a step of a browser's
  // zoom on from the scale last measured, or that scale (a key that changed
  // nothing); any scale before the first key.
  ScaleRange AfterLastKey() const;
  int Presses() const { return presses_; }

 private:
  Key Finish(bool fits);

  bool active_ = false;
  bool cannotFit_ = false;
  bool returning_ = false;
  int presses_ = 0;
  double startScale_ = 1.0;
  double last_ = 1.0;
  bool lastFits_ = false;
  Key lastKey_ = Key::None;
};
