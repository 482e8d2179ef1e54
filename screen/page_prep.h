// How far the page of the game's window is prepared: its zoom reset with
// Ctrl+0, stepped to where the game reads best, and its size set. One state
// at a time; every change of it is made here, with a reason, and written to
// the activity log as "prepare STATE reason". The locator measures the page
// and asks; this says when a key is due, when a measurement is, and keeps
// what the stepping found.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop.h"
#include "screen/zoom_plan.h"

enum class PrepState {
  Watching,   // the page is read as it is; nothing is to be pressed
  ResetDue,   // Ctrl+0 goes once the window is in front and may be prepared
  Measuring,  // a zoom key went; the page is measured once the browser redrew
  Stepping,   // measured; the next zoom key waits until it may be pressed
  Sizing,     // the zoom is set; the window is being sized to the page
  Locked,     // the page has its zoom and its size
  Restoring,  // the zoom goes back where the last stepping put it
  GivenUp,    // the page fits the work area at no zoom step it can be read at
  Lost,       // the window shows something else (another site): nothing goes to it
};
const char* PrepStateName(PrepState state);
// The game window's preparation as it stands.
PrepState PagePrepState();

class PagePrep {
 public:
  // A window found after a zoom reset waits this long before the reset.
  static constexpr std::uint32_t kResetDelayMs = 3000;
  // A browser redraws a zoomed page within a frame or two, and lays it out
  // anew within a second on a busy machine; a capture sooner may show either.
  static constexpr std::uint32_t kSettleMs = 400;
  // A page that still shows what it showed before the key is measured only
  // this long after it: a browser compositing on a busy CPU may take a second
  // or more to show a zoom, and a key that changes nothing must end too.
  static constexpr std::uint32_t kRedrawMs = 2000;
  // Not found at any scale it can be read at this long after a step: the step
  // went one too far.
  static constexpr std::uint32_t kUnseenMs = 3000;
  // Nothing to measure by this long after a key: stepping ends.
  static constexpr std::uint32_t kGiveUpMs = 10000;

  PrepState State() const { return state_; }
  bool Is(PrepState s) const { return state_ == s; }
  ZoomStepper& Stepper() { return stepper_; }
  const ZoomStepper& Stepper() const { return stepper_; }

  // Another window: its page is prepared from the start.
  void NewWindow(std::uint32_t now);
  // The zoom is to be reset again (the page zoomed by the user, unseen for a
  // while, or fitting the work area again).
  void ResetAgain(const char* reason);
  // Ctrl+0 may go now.
  bool ResetMayGo(std::uint32_t now, bool inFront, bool mayPress) const;
  // Ctrl+0 went (a browser) or is not for this window (no browser: read as
  // it is). pageLook: what the page showed before it; awaitRedraw: measured
  // only once it shows something else (or after kRedrawMs).
  void ResetPressed(std::uint32_t now, std::uint64_t pageLook, bool awaitRedraw);
  void ResetNotForThisWindow();
  // A zoom step went.
  void StepPressed(bool in, std::uint32_t now, std::uint64_t pageLook);
  // The page after the last key is to be measured now.
  bool MeasureDue(std::uint32_t now, std::uint64_t pageLook) const;
  std::uint32_t SinceKey(std::uint32_t capturedAt) const { return capturedAt - keyTime_; }
  // Measured after the key (or taken for one too far); the stepper decides.
  void Measured(const char* reason);
  // The measurement waits for a cycle that may press (unseen kept for then).
  void MeasureAgain(const char* reason);
  // Stepping ended where the page reads best.
  void StepsDone(WindowHandle window);
  void CannotFit();
  // The next key has waited too long for the window in front: stepping ends
  // where the page is, and the zoom is reset again once it may be.
  void KeyWaitedTooLong();
  // It did not fit at any step; now it does (a larger work area, the user's
  // zoom): the zoom is prepared anew.
  void FitsAgain();
  // Nothing to measure by since the last key: the zoom goes back where the
  // last stepping of this window put it, when it was reset since.
  void NothingToMeasure(WindowHandle window);
  int RestoreSteps() const { return restoreSteps_; }
  void Restored();
  // The page's size: being set, or set.
  void Sizing();
  void Sized();
  // The window shows something other than the game or its portal, or shows
  // it again: what was under way waits meanwhile.
  void PageLost();
  void PageBack();

  // The zoom reset was armed again for the present loss of the anchor.
  bool rearmed = false;

 private:
  void To(PrepState next, const std::string& reason);

  PrepState state_ = PrepState::Watching;
  PrepState beforeLost_ = PrepState::Watching;
  ZoomStepper stepper_;
  std::uint32_t foundTime_ = 0;
  std::uint32_t keyTime_ = 0;
  std::uint64_t keyPageLook_ = 0;
  bool awaitRedraw_ = false;
  // Ctrl+plus less Ctrl+minus presses since the last reset; where the last
  // stepping that ended put the zoom of which window; the presses to restore.
  int stepsSinceReset_ = 0;
  WindowHandle setWindow_ = 0;
  int setSteps_ = 0;
  int restoreSteps_ = 0;
};
