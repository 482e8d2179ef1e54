#include "screen/zoom_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A Chromium-like frame: 8 pixels at the sides and bottom, 84 above, grown
// with the display scale.
Size FrameAt(double display) {
  const int side = static_cast<int>(std::lround(8 * display));
  return {2 * side, static_cast<int>(std::lround(84 * display)) + side};
}

TEST(ZoomPlan, StepsToOneToOneOrTheNearestStepAboveThatFits) {
  struct Case {
    ZoomFamily family;
    double display;
    double defaultZoom;
    Size work;
    bool playable;
    int steps;
    double scale;
    Size page;
  };
  const Size laptop{1920, 1040};
  const Case cases[] = {
      // Nothing to do.
      {ZoomFamily::Chromium, 1.0, 1.0, laptop, true, 0, 1.0, {848, 600}},
      // A default zoom either side of 100 %.
      {ZoomFamily::Chromium, 1.0, 0.9, laptop, true, 1, 1.0, {848, 600}},
      {ZoomFamily::Chromium, 1.0, 1.1, laptop, true, -1, 1.0, {848, 600}},
      {ZoomFamily::Firefox, 1.0, 1.1, laptop, true, -1, 1.0, {848, 600}},
      // Display scales with an exact step: 80 %, 2/3, 50 %.
      {ZoomFamily::Chromium, 1.25, 1.0, laptop, true, -2, 1.0, {848, 600}},
      {ZoomFamily::Chromium, 1.25, 1.1, laptop, true, -3, 1.0, {848, 600}},
      {ZoomFamily::Chromium, 1.5, 1.0, laptop, true, -4, 1.0, {848, 600}},
      {ZoomFamily::Chromium, 1.5, 0.9, laptop, true, -3, 1.0, {848, 600}},
      {ZoomFamily::Chromium, 2.0, 1.0, laptop, true, -5, 1.0, {848, 600}},
      {ZoomFamily::Firefox, 1.25, 1.0, laptop, true, -2, 1.0, {848, 600}},
      // 150 % x 67 % is 1.005, which Firefox rounds to one device pixel.
      {ZoomFamily::Firefox, 1.5, 1.0, laptop, true, -3, 1.0, {848, 600}},
      {ZoomFamily::Firefox, 2.0, 1.1, laptop, true, -5, 1.0, {848, 600}},
      // 175 %: no exact step; 2/3 gives 7/6, whose page fits the laptop.
      {ZoomFamily::Chromium, 1.75, 1.0, laptop, true, -4, 1.75 * 2 / 3, {990, 700}},
      {ZoomFamily::Chromium, 1.75, 1.1, laptop, true, -5, 1.75 * 2 / 3, {990, 700}},
      {ZoomFamily::Firefox, 1.75, 1.0, laptop, true, -3, 60.0 / 51, {998, 706}},
      // 250 %: 50 % gives 1.25.
      {ZoomFamily::Chromium, 2.5, 1.0, laptop, true, -5, 1.25, {1060, 750}},
      // A browser it cannot zoom: played where it is when the page fits...
      {ZoomFamily::None, 1.25, 1.0, laptop, true, 0, 1.25, {1060, 750}},
      {ZoomFamily::None, 1.5, 0.9, laptop, true, 0, 1.35, {1145, 810}},
      // ...and not at all when it does not.
      {ZoomFamily::None, 1.75, 1.0, laptop, false, 0, 1.75, {1484, 1050}},
      // A small screen at 175 %: 7/6 is too tall, 50 % is below 1:1 but fits.
      {ZoomFamily::Chromium, 1.75, 1.0, {1366, 860}, true, -5, 0.875, {742, 525}},
      // Nothing fits at all.
      {ZoomFamily::Chromium, 2.0, 1.0, {300, 200}, false, 0, 2.0, {1696, 1200}},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(static_cast<int>(c.family)) + " display " +
                             std::to_string(c.display) + " default " +
                             std::to_string(c.defaultZoom) + " work " +
                             std::to_string(c.work.width) + "x" + std::to_string(c.work.height);
    const ZoomPlan plan = PlanZoom(c.family, c.display, c.defaultZoom, c.work, FrameAt(c.display));
    EXPECT_EQ(plan.playable, c.playable) << what;
    EXPECT_EQ(plan.playable ? plan.steps : 0, c.steps) << what;
    EXPECT_NEAR(plan.scale, c.scale, 1e-9) << what;
    EXPECT_EQ(plan.page.width, c.page.width) << what;
    EXPECT_EQ(plan.page.height, c.page.height) << what;
    EXPECT_EQ(plan.reason.empty(), c.playable) << what;
  }
}

TEST(ZoomPlan, RefusalSaysWhatWouldBeNeeded) {
  const ZoomPlan plan = PlanZoom(ZoomFamily::None, 1.75, 1.0, {1920, 1040}, FrameAt(1.75));
  EXPECT_EQ(plan.reason, "page at 175 % needs 1512 x 1211, screen has 1920 x 1040");
}

// A browser that steps through its family's list, starting where Ctrl+0
// puts it: the stepper, seeing only the measured scale, must end where the
// plan that knows everything says.
TEST(ZoomStepper, EndsWhereThePlanDoesSeeingOnlyTheScale) {
  const Size works[] = {{1920, 1040}, {1366, 720}, {1280, 984}, {300, 200}};
  for (ZoomFamily family : {ZoomFamily::Chromium, ZoomFamily::Firefox}) {
    const std::vector<double>& steps = ZoomSteps(family);
    for (double display : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0}) {
      for (double defaultZoom : {0.9, 1.0, 1.1}) {
        for (Size work : works) {
          const Size frame = FrameAt(display);
          const ZoomPlan plan = PlanZoom(family, display, defaultZoom, work, frame);
          int at = 0;
          while (std::abs(steps[at] - defaultZoom) > 1e-9) ++at;
          const int start = at;
          ZoomStepper stepper;
          stepper.Start();
          int presses = 0;
          for (;;) {
            const double s = PageScaleAt(family, display, steps[at]);
            const Size page = PageAreaAt(s);
            const bool fits =
                page.width + frame.width <= work.width && page.height + frame.height <= work.height;
            const ZoomStepper::Key key = stepper.Measured(s, fits);
            if (key == ZoomStepper::Key::None) break;
            ++presses;
            ASSERT_LT(presses, 40);
            if (key == ZoomStepper::Key::ZoomIn) at = std::min(at + 1, int(steps.size()) - 1);
            if (key == ZoomStepper::Key::ZoomOut) at = std::max(at - 1, 0);
          }
          const std::string what = std::to_string(static_cast<int>(family)) + " display " +
                                   std::to_string(display) + " default " +
                                   std::to_string(defaultZoom) + " work " +
                                   std::to_string(work.width) + "x" + std::to_string(work.height);
          EXPECT_FALSE(stepper.Active()) << what;
          EXPECT_EQ(!stepper.CannotFit(), plan.playable) << what;
          if (plan.playable) {
            EXPECT_EQ(at - start, plan.steps) << what;
            EXPECT_NEAR(PageScaleAt(family, display, steps[at]), plan.scale, 1e-9) << what;
          }
        }
      }
    }
  }
}

// A step down that makes the page too small to be found at all is one too
// far: the step above it is taken back.
TEST(ZoomStepper, APageLostAfterAStepDownGoesBackUp) {
  ZoomStepper stepper;
  stepper.Start();
  EXPECT_EQ(stepper.Measured(1.75 * 2 / 3, true), ZoomStepper::Key::ZoomOut);
  EXPECT_EQ(stepper.Measured(0.0, false), ZoomStepper::Key::ZoomIn);
  EXPECT_EQ(stepper.Measured(1.75 * 2 / 3, true), ZoomStepper::Key::None);
  EXPECT_FALSE(stepper.CannotFit());
}

// A browser that takes no zoom keys, or stands at the end of its range.
TEST(ZoomStepper, APressThatChangesNothingEndsIt) {
  struct Case {
    double scale;
    bool fits;
    bool cannotFit;
  };
  for (const Case c : {Case{1.75, true, false}, Case{1.75, false, true}, Case{0.5, false, true}}) {
    ZoomStepper stepper;
    stepper.Start();
    EXPECT_NE(stepper.Measured(c.scale, c.fits), ZoomStepper::Key::None);
    EXPECT_EQ(stepper.Measured(c.scale, c.fits), ZoomStepper::Key::None);
    EXPECT_FALSE(stepper.Active());
    EXPECT_EQ(stepper.CannotFit(), c.cannotFit) << c.scale;
  }
}

}  // namespace
