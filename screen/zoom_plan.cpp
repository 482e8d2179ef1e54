#include "screen/zoom_plan.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kPageWidth = 848;
constexpr int kPageHeight = 600;

bool Same(double a, double b) { return std::abs(a - b) < 1e-9; }

}  // namespace

const std::vector<double>& ZoomSteps(ZoomFamily family) {
  static const std::vector<double> chromium = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 0.8,
                                               0.9,  1.0,     1.1, 1.25,    1.5,  1.75,
                                               2.0,  2.5,     3.0, 4.0,     5.0};
  static const std::vector<double> firefox = {0.3, 0.5,  0.67, 0.8, 0.9, 1.0, 1.1,
                                              1.2, 1.33, 1.5,  1.7, 2.0, 2.4, 3.0};
  static const std::vector<double> none = {};
  switch (family) {
    case ZoomFamily::Chromium:
      return chromium;
    case ZoomFamily::Firefox:
      return firefox;
    default:
      return none;
  }
}

double PageScaleAt(ZoomFamily family, double display, double zoom) {
  const double exact = display * zoom;
  if (family != ZoomFamily::Firefox || exact <= 0) return exact;
  return 60.0 / std::round(60.0 / exact);
}

Size PageAreaAt(double scale) {
  if (Same(scale, 1.0)) return {kPageWidth, kPageHeight};
  return {static_cast<int>(std::ceil(kPageWidth * scale - 1e-6)),
          static_cast<int>(std::ceil(kPageHeight * scale - 1e-6))};
}

ZoomPlan PlanZoom(ZoomFamily family, double display, double defaultZoom, Size workArea,
                  Size frame) {
  // Where Ctrl+0 lands: the step nearest the default zoom.
  std::vector<double> steps = ZoomSteps(family);
  int start = 0;
  if (steps.empty()) {
    steps = {defaultZoom};
  } else {
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
      if (std::abs(steps[i] - defaultZoom) < std::abs(steps[start] - defaultZoom)) start = i;
    }
  }
  auto fits = [&](Size page) {
    return page.width + frame.width <= workArea.width &&
           page.height + frame.height <= workArea.height;
  };
  // 1:1 first; then the smallest scale above it that fits; below 1:1 a page
  // loses the detail its digits and edges are read by, so only when nothing
  // above fits, and then the largest.
  int chosen = -1;
  double chosenScale = 0;
  for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
    const double s = PageScaleAt(family, display, steps[i]);
    if (s < kSmallestReadableScale - 1e-9 || !fits(PageAreaAt(s))) continue;
    const bool better = [&] {
      if (chosen < 0) return true;
      if (Same(chosenScale, 1.0)) return false;
      if (Same(s, 1.0)) return true;
      if (s > 1.0 && chosenScale > 1.0) return s < chosenScale;
      if (s > 1.0 || chosenScale > 1.0) return s > 1.0;
      return s > chosenScale;
    }();
    if (better) {
      chosen = i;
      chosenScale = s;
    }
  }
  ZoomPlan plan;
  if (chosen < 0) {
    const double s = PageScaleAt(family, display, steps[start]);
    const Size page = PageAreaAt(s);
    char text[160];
    std::snprintf(text, sizeof text, "page at %d %% needs %d x %d, screen has %d x %d",
                  static_cast<int>(std::lround(s * 100)), page.width + frame.width,
                  page.height + frame.height, workArea.width, workArea.height);
    plan.reason = text;
    plan.zoom = steps[start];
    plan.scale = s;
    plan.page = page;
    return plan;
  }
  plan.playable = true;
  plan.steps = chosen - start;
  plan.zoom = steps[chosen];
  plan.scale = chosenScale;
  plan.page = PageAreaAt(chosenScale);
  return plan;
}

namespace {
// A browser steps its zoom a dozen times or so from end to end; past this
// the keys are not doing what they should.
constexpr int kMostPresses = 24;
// Measured scales are read off the picture: a hundredth apart is the same.
bool SameScale(double a, double b) { return std::abs(a - b) < 0.01; }
}  // namespace

void ZoomStepper::Start() { *this = ZoomStepper{}, active_ = true; }

ZoomStepper::Key ZoomStepper::Finish(bool fits) {
  active_ = false;
  cannotFit_ = !fits;
  return Key::None;
}

ScaleRange ZoomStepper::AfterLastKey() const {
  // The widest steps of the browsers' zoom: Firefox's 30 % to 50 %, and
  // Chromium's 50 % to 33 %.
  constexpr double kWidestIn = 1.75, kWidestOut = 0.6, kSame = 1.04;
  if (!active_) return {};
  if (lastKey_ == Key::ZoomIn) return {last_ / kSame, last_ * kWidestIn};
  if (lastKey_ == Key::ZoomOut) return {last_ * kWidestOut, last_ * kSame};
  return {};
}

ZoomStepper::Key ZoomStepper::Measured(double s, bool fits) {
  if (!active_) return Key::None;
  // A scale this near 1:1 is 1:1, not a step of its own.
  if (NearScale(s, 1.0)) s = 1.0;
  if (presses_ == 0 && lastKey_ == Key::None) startScale_ = s;
  const bool readable = s > kSmallestReadableScale - 0.01;
  fits = fits && readable;
  // A press that changed nothing: the end of the browser's range, or keys it
  // does not take. The last press back to a step that fitted ends it too.
  if (lastKey_ != Key::None && (SameScale(s, last_) || returning_ || presses_ >= kMostPresses)) {
    return Finish(fits);
  }
  const bool above = s > 1.0 && !SameScale(s, 1.0);
  const bool below = s < 1.0 && !SameScale(s, 1.0);
  const bool lastAbove = last_ > 1.0 && !SameScale(last_, 1.0);
  if (!above && !below && fits) return Finish(true);
  Key next = Key::None;
  if (lastKey_ == Key::ZoomIn) {
    // Climbing from below: the first step above 1:1 that fits is the one;
    // one too big sends it back to the last that fitted.
    if (!readable) {
      next = Key::ZoomIn;
    } else if (!fits) {
      if (!lastFits_) return Finish(false);
      next = Key::ZoomOut;
      returning_ = true;
    } else if (above) {
      return Finish(true);
    } else {
      next = Key::ZoomIn;
    }
  } else if (lastKey_ == Key::ZoomOut && below) {
    // Past 1:1 on the way down the step above was the nearest, if it fitted;
    // else shrinking until it fits, as long as it can still be read.
    if (lastAbove && lastFits_) {
      next = Key::ZoomIn;
      returning_ = true;
    } else if (fits) {
      return Finish(true);
    } else if (s < kSmallestReadableScale + 0.01) {
      return Finish(false);
    } else {
      next = Key::ZoomOut;
    }
  } else if (above || (!fits && readable)) {
    next = Key::ZoomOut;
  } else {
    next = Key::ZoomIn;  // below 1:1 and fits, or too small to read: up
  }
  last_ = s;
  lastFits_ = fits;
  lastKey_ = next;
  ++presses_;
  return next;
}
