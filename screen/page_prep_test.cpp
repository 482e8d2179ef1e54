// The page's preparation, walked state by state.
#include "screen/page_prep.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/activity_log.h"
#include "screen/game_screen.h"

namespace {

// A window handle made up for the test. PagePrep remembers a stepping by the window named in
// StepsDone, and kGame + 1 stands in further down for a window that was never stepped.
constexpr WindowHandle kGame = 7;

// The newest activity line from "prepare " on, so that texts compare without the time stamp. A
// newest line of another kind comes back whole, and an empty log gives an empty string.
std::string LastLine() {
  const std::vector<std::string> lines = Activity().RecentLines();
  if (lines.empty()) return "";
  // The text after the time stamp.
  const std::string& last = lines.back();
  const std::size_t at = last.find("prepare ");
  return at == std::string::npos ? last : last.substr(at);
}

// One move of a walk. act may make several calls, but state and logged are compared only once,
// after the last of them.
struct Step {
  const char* what;
  std::function<void(PagePrep&)> act;
  PrepState state;
  const char* logged;  // the activity line the step leaves, nullptr: none new
};

// One PagePrep goes through all the steps, so each starts in the state the one before left and
// their order matters. A failed expectation does not stop the walk; the trace names the step it
// came from, also for expectations inside act.
void Walk(const std::vector<Step>& steps) {
  PagePrep prep;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Taken before act runs: a step that should log nothing must leave this same text as the
    // newest line.
    const std::string before = LastLine();
    step.act(prep);
    EXPECT_EQ(prep.State(), step.state) << PrepStateName(prep.State());
    // The global flag has to agree with the state both ways after every step: set in ResetDue,
    // clear in any other state.
    EXPECT_EQ(ZoomResetPending, prep.State() == PrepState::ResetDue);
    if (step.logged != nullptr) {
      EXPECT_EQ(LastLine(), step.logged);
    } else {
      EXPECT_EQ(LastLine(), before);
    }
  }
}

TEST(PagePrep, FromANewWindowToALockedPageAndBackToAReset) {
  Walk({
      {"found", [](PagePrep& p) { p.NewWindow(1000); }, PrepState::ResetDue,
       "prepare reset-due new-window"},
      {"not before three seconds, nor out of sight, nor when it may not be pressed",
       [](PagePrep& p) {
         // The window was found at 1000, so 3999 is 2999 ms later and too early, while 4000 is
         // exactly three seconds and enough. The two calls between lack one condition each, at a
         // time that would otherwise do.
         EXPECT_FALSE(p.ResetMayGo(3999, true, true));
         EXPECT_FALSE(p.ResetMayGo(4000, false, true));
         EXPECT_FALSE(p.ResetMayGo(4000, true, false));
         EXPECT_TRUE(p.ResetMayGo(4000, true, true));
       },
       PrepState::ResetDue, nullptr},
      {"reset", [](PagePrep& p) { p.ResetPressed(4000, 11, true); }, PrepState::Measuring,
       "prepare measuring reset"},
      {"measured once settled and redrawn",
       [](PagePrep& p) {
         // The reset was pressed at 4000 with picture number 11. At 4399 even a new picture, 12,
         // is too early; from 4400 a new one will do. The old number 11 is still refused at 4400
         // but accepted by 6000, two seconds after the key.
         EXPECT_FALSE(p.MeasureDue(4399, 12));
         EXPECT_FALSE(p.MeasureDue(4400, 11));  // still the page before the key
         EXPECT_TRUE(p.MeasureDue(4400, 12));
         EXPECT_TRUE(p.MeasureDue(6000, 11));  // a key that changed nothing
         EXPECT_TRUE(p.Stepper().Active());
       },
       PrepState::Measuring, nullptr},
      {"measured", [](PagePrep& p) { p.Measured("measured"); }, PrepState::Stepping,
       "prepare stepping measured"},
      {"a step", [](PagePrep& p) { p.StepPressed(false, 5000, 12); }, PrepState::Measuring,
       "prepare measuring zoom-out"},
      {"unseen after it, waiting to press again", [](PagePrep& p) { p.MeasureAgain("unseen"); },
       PrepState::Measuring, nullptr},
      {"measured again", [](PagePrep& p) { p.Measured("measured"); }, PrepState::Stepping,
       "prepare stepping measured"},
      {"set", [](PagePrep& p) { p.StepsDone(kGame); }, PrepState::Sizing,
       "prepare sizing zoom-set"},
      {"sized", [](PagePrep& p) { p.Sized(); }, PrepState::Locked, "prepare locked sized"},
      {"a resize of the user's", [](PagePrep& p) { p.Sizing(); }, PrepState::Sizing,
       "prepare sizing resize"},
      {"sized again", [](PagePrep& p) { p.Sized(); }, PrepState::Locked, "prepare locked sized"},
      {"unseen for a while", [](PagePrep& p) { p.ResetAgain("unseen"); }, PrepState::ResetDue,
       "prepare reset-due unseen"},
  });
}

TEST(PagePrep, AnotherSiteInTheWindowHoldsWhatWasUnderWay) {
  Walk({
      {"found", [](PagePrep& p) { p.NewWindow(0); }, PrepState::ResetDue,
       "prepare reset-due new-window"},
      {"another site", [](PagePrep& p) { p.PageLost(); }, PrepState::Lost,
       "prepare lost other-page"},
      {"nothing goes to it",
       [](PagePrep& p) {
         // Ten seconds after the window was found and with both conditions met, only the Lost
         // state can hold the reset back.
         EXPECT_FALSE(p.ResetMayGo(10000, true, true));
         // Lost takes none of these three calls: the state stays and no line is logged. PageBack
         // is what leads out, and it leads to a new reset.
         p.PageLost();
         p.Sized();
         p.Sizing();
       },
       PrepState::Lost, nullptr},
      {"back", [](PagePrep& p) { p.PageBack(); }, PrepState::ResetDue,
       "prepare reset-due page-back"},
      {"back again changes nothing", [](PagePrep& p) { p.PageBack(); }, PrepState::ResetDue,
       nullptr},
  });
}

TEST(PagePrep, NothingToMeasureAfterAResetGoesBackWhereTheLastSteppingPutIt) {
  // A complete stepping with two presses inwards, each followed by a measurement. StepsDone files
  // the result under kGame, which is where the 2 expected of RestoreSteps comes from.
  auto steppedTwiceIn = [](PagePrep& p) {
    p.ResetPressed(4000, 1, false);
    p.Measured("measured");
    p.StepPressed(true, 4500, 1);
    p.Measured("measured");
    p.StepPressed(true, 5000, 1);
    p.Measured("measured");
    p.StepsDone(kGame);
  };
  Walk({
      {"found", [](PagePrep& p) { p.NewWindow(0); }, PrepState::ResetDue,
       "prepare reset-due new-window"},
      {"stepped twice in", steppedTwiceIn, PrepState::Sizing, "prepare sizing zoom-set"},
      {"zoomed away", [](PagePrep& p) { p.ResetAgain("zoomed"); }, PrepState::ResetDue,
       "prepare reset-due zoomed"},
      {"reset", [](PagePrep& p) { p.ResetPressed(20000, 1, true); }, PrepState::Measuring,
       "prepare measuring reset"},
      {"nothing to measure by",
       [](PagePrep& p) {
         p.NothingToMeasure(kGame);
         EXPECT_EQ(p.RestoreSteps(), 2);
         EXPECT_FALSE(p.Stepper().Active());
       },
       PrepState::Restoring, "prepare restoring nothing-to-measure"},
      {"restored", [](PagePrep& p) { p.Restored(); }, PrepState::Sizing,
       "prepare sizing zoom-restored"},
      {"another window's stepping is not restored",
       [](PagePrep& p) {
         // A second reset, now ending with a window other than the one stepped: there are no steps
         // to restore, so the state goes to Watching instead of Restoring.
         p.ResetAgain("unseen");
         p.ResetPressed(30000, 1, true);
         p.NothingToMeasure(kGame + 1);
         EXPECT_EQ(p.RestoreSteps(), 0);
       },
       PrepState::Watching, "prepare watching nothing-to-measure"},
  });
}

TEST(PagePrep, APageThatFitsAtNoStepIsGivenUpUntilItFits) {
  Walk({
      {"found", [](PagePrep& p) { p.NewWindow(0); }, PrepState::ResetDue,
       "prepare reset-due new-window"},
      {"no step fits",
       [](PagePrep& p) {
         p.ResetPressed(4000, 1, false);
         p.Measured("measured");
         // Two different calls named Measured: the one on PagePrep moves the state on, the one on
         // the stepper takes the scale and whether the page fits, and answers with the next key.
         ASSERT_EQ(p.Stepper().Measured(1.0, false), ZoomStepper::Key::ZoomOut);
         p.StepPressed(false, 4500, 2);
         p.Measured("measured");
         ZoomStepper::Key key = ZoomStepper::Key::ZoomOut;
         // Feeds the stepper ever smaller scales that do not fit, 0.9, 0.8 and so on, until it has
         // no key left to offer. The lower bound ends the loop even if it never says None, and the
         // assertion after it then fails.
         for (double scale = 0.9; scale > 0.2 && key != ZoomStepper::Key::None; scale -= 0.1) {
           key = p.Stepper().Measured(scale, false);
         }
         ASSERT_TRUE(p.Stepper().CannotFit());
         p.CannotFit();
       },
       PrepState::GivenUp, "prepare given-up no-fit"},
      {"fits now",
       [](PagePrep& p) {
         p.FitsAgain();
         // FitsAgain clears the stepper's verdict as well as the state, so the old no-fit does not
         // carry over into the coming reset.
         EXPECT_FALSE(p.Stepper().CannotFit());
       },
       PrepState::ResetDue, "prepare reset-due fits"},
      {"no browser to send Ctrl+0 to", [](PagePrep& p) { p.ResetNotForThisWindow(); },
       PrepState::Watching, "prepare watching not-a-browser"},
  });
}

}  // namespace
