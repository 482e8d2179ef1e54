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
    if (!fits(PageAreaAt(s))) continue;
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
