/*
 * Keeps the zoom and size preparation of one window's page as a state machine that presses no keys
 * itself. The caller asks whether a reset or a measurement is due, acts, and reports back, and the
 * report moves the state. The usual path is reset, then measure and step in turn, then size and
 * lock. Times are millisecond ticks passed in, so nothing here reads a clock.
 */
#include "screen/page_prep.h"

#include <cstdlib>

#include "screen/activity_log.h"
#include "screen/game_screen.h"

const char* PrepStateName(PrepState state) {
  switch (state) {
    case PrepState::Watching:
      return "watching";
    case PrepState::ResetDue:
      return "reset-due";
    case PrepState::Measuring:
      return "measuring";
    case PrepState::Stepping:
      return "stepping";
    case PrepState::Sizing:
      return "sizing";
    case PrepState::Locked:
      return "locked";
    case PrepState::Restoring:
      return "restoring";
    case PrepState::GivenUp:
      return "given-up";
    case PrepState::Lost:
      return "lost";
  }
  return "?";
}

void PagePrep::To(PrepState next, const std::string& reason) {
  // Set ahead of the early return, so the flag is brought up to date even when the state stays the
  // same.
  ZoomResetPending = next == PrepState::ResetDue;
  if (next == state_) return;
  state_ = next;
  Activity().Write(std::string("prepare ") + PrepStateName(next) + " " + reason);
}

// setWindow_ and setSteps_ survive this, so NothingToMeasure can still match a window that was
// stepped earlier.
void PagePrep::NewWindow(std::uint32_t now) {
  stepper_ = {};
  restoreSteps_ = 0;
  rearmed = false;
  foundTime_ = now;
  To(PrepState::ResetDue, "new-window");
}

void PagePrep::ResetAgain(const char* reason) { To(PrepState::ResetDue, reason); }

void PagePrep::FitsAgain() {
  stepper_ = {};
  To(PrepState::ResetDue, "fits");
}

bool PagePrep::ResetMayGo(std::uint32_t now, bool inFront, bool mayPress) const {
  // foundTime_ moves only in NewWindow, so a later reset of the same window does not wait the
  // delay again. The unsigned difference stays right when the tick count wraps.
  return state_ == PrepState::ResetDue && inFront && now - foundTime_ >= kResetDelayMs && mayPress;
}

void PagePrep::ResetPressed(std::uint32_t now, std::uint64_t pageLook, bool awaitRedraw) {
  stepsSinceReset_ = 0;
  restoreSteps_ = 0;
  // From where Ctrl+0 put it, towards one device pixel per page pixel.
  stepper_.Start();
  keyTime_ = now;
  keyPageLook_ = pageLook;
  awaitRedraw_ = awaitRedraw;
  To(PrepState::Measuring, "reset");
}

void PagePrep::ResetNotForThisWindow() { To(PrepState::Watching, "not-a-browser"); }

void PagePrep::StepPressed(bool in, std::uint32_t now, std::uint64_t pageLook) {
  stepsSinceReset_ += in ? 1 : -1;
  keyTime_ = now;
  keyPageLook_ = pageLook;
  awaitRedraw_ = true;
  To(PrepState::Measuring, in ? "zoom-in" : "zoom-out");
}

bool PagePrep::MeasureDue(std::uint32_t now, std::uint64_t pageLook) const {
  const std::uint32_t since = now - keyTime_;
  // With an unchanged look and awaitRedraw_ set, 500 ms is too early and 2000 ms is due; a changed
  // look is due from 400 ms.
  return state_ == PrepState::Measuring && since >= kSettleMs &&
         (!awaitRedraw_ || pageLook != keyPageLook_ || since >= kRedrawMs);
}

void PagePrep::Measured(const char* reason) { To(PrepState::Stepping, reason); }

void PagePrep::MeasureAgain(const char* reason) { To(PrepState::Measuring, reason); }

void PagePrep::StepsDone(WindowHandle window) {
  setWindow_ = window;
  setSteps_ = stepsSinceReset_;
  To(PrepState::Sizing, "zoom-set");
}

void PagePrep::CannotFit() { To(PrepState::GivenUp, "no-fit"); }

void PagePrep::KeyWaitedTooLong() {
  stepper_.Stop();
  To(PrepState::ResetDue, "not-in-front");
}

void PagePrep::NothingToMeasure(WindowHandle window) {
  stepper_.Stop();
  // Zero steps since the reset means the zoom still stands where Ctrl+0 left it, so replaying
  // setSteps_, say -3, lands on the old zoom.
  if (stepsSinceReset_ == 0 && setWindow_ == window && setSteps_ != 0) {
    restoreSteps_ = setSteps_;
    To(PrepState::Restoring, "nothing-to-measure");
  } else {
    To(PrepState::Watching, "nothing-to-measure");
  }
}

void PagePrep::Restored() {
  stepsSinceReset_ += restoreSteps_;
  restoreSteps_ = 0;
  To(PrepState::Sizing, "zoom-restored");
}

void PagePrep::Sizing() {
  // A resize must not cut short a reset or stepping under way.
  if (state_ == PrepState::Watching || state_ == PrepState::Locked) To(PrepState::Sizing, "resize");
}

void PagePrep::Sized() {
  if (state_ == PrepState::Watching || state_ == PrepState::Sizing) To(PrepState::Locked, "sized");
}

void PagePrep::PageLost() {
  // A second loss would otherwise store Lost in beforeLost_, and PageBack could never leave it.
  if (state_ == PrepState::Lost) return;
  beforeLost_ = state_;
  To(PrepState::Lost, "other-page");
}

void PagePrep::PageBack() {
  if (state_ == PrepState::Lost) To(beforeLost_, "page-back");
}
