// Playing moves with synthesized mouse input: one drag per cell move, one
// click per button, the cursor put back where the user left it.
#include <algorithm>
#include <cstdlib>

#include "screen/activity_log.h"
#include "screen/game_screen.h"
#include "screen/page_scale_finder.h"
#include "settings/settings.h"

namespace {

int Random() { return std::rand() & 0x7FFF; }

// Without the move flag a press goes wherever the cursor already is.
void SendButton(std::uint32_t flag) {
  MouseInput m;
  m.flags = flag;
  CurrentDesktop().SendInput(Input::Mouse(m));
}

// With swapped buttons the system's primary is the physical right button.
int PhysicalButton(int button) {
  if (button != 2 && CurrentDesktop().MouseButtonsSwapped()) return button == 0 ? 1 : 0;
  return button;
}

bool InItemRange(int position) { return position >= 0 && position < kBoardTextLength; }

}  // namespace

Point WindowToScreen(WindowHandle window, Point p) {
  Rect r;
  if (!CurrentDesktop().WindowRect(window, &r)) return p;
  return {r.left + p.x, r.top + p.y};
}

Point RectCenter(ItemRect rect) {
  return {rect.left + (rect.right - rect.left + 1) / 2,
          rect.top + (rect.bottom - rect.top + 1) / 2};
}

void MoveCursorTo(std::int32_t x, std::int32_t y) {
  // Normalised over the whole virtual desktop, so a game on any monitor is
  // reached. Windows turns d back into left + (d * size) >> 16; rounding d up
  // lands on exactly the pixel asked for, where a plain 65535 / (size - 1)
  // scale falls one short near the origin.
  Desktop& desktop = CurrentDesktop();
  const Rect v = desktop.VirtualScreen();
  auto encode = [](std::int64_t offset, std::int64_t size) {
    if (size <= 0) return std::int32_t{0};
    offset = std::clamp<std::int64_t>(offset, 0, size - 1);
    return static_cast<std::int32_t>((offset * 65536 + size - 1) / size);
  };
  MouseInput m;
  m.dx = encode(std::int64_t{x} - v.left, v.Width());
  m.dy = encode(std::int64_t{y} - v.top, v.Height());
  m.flags = mouse_flags::Move | mouse_flags::Absolute | mouse_flags::VirtualDesk;
  desktop.SendInput(Input::Mouse(m));
}

bool ClickInRect(WindowHandle window, ItemRect rect, int button, bool restoreCursor,
                 bool doubleClick, std::uint32_t waitAfter, std::uint32_t waitBefore,
                 std::uint32_t hold) {
  static constexpr std::uint32_t kDown[] = {mouse_flags::LeftDown, mouse_flags::RightDown,
                                            mouse_flags::MiddleDown};
  static constexpr std::uint32_t kUp[] = {mouse_flags::LeftUp, mouse_flags::RightUp,
                                          mouse_flags::MiddleUp};
  button = PhysicalButton(std::clamp(button, 0, 2));
  // A degenerate rectangle has no inside to pick from; its corner will do
  // (random mod 0 would divide by zero).
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  Point p{rect.left + (width > 0 ? Random() % width : 0),
          rect.top + (height > 0 ? Random() % height : 0)};
  Desktop& desktop = CurrentDesktop();
  if (!desktop.IsWindow(window)) return false;
  const Point saved = desktop.CursorPos();
  // Item rectangles are on the page's pixels; the mouse goes to the device's.
  p = WindowToScreen(window, PageToDevice(p));
  MoveCursorTo(p.x, p.y);
  desktop.Sleep(waitBefore);
  for (int i = 0; i < (doubleClick ? 2 : 1); ++i) {
    if (i > 0) desktop.Sleep(10);
    SendButton(kDown[button]);
    desktop.Sleep(hold + Random() % 8);
    SendButton(kUp[button]);
  }
  if (restoreCursor) {
    desktop.Sleep(waitAfter);
    MoveCursorTo(saved.x, saved.y);
  }
  return true;
}

bool DragBetween(WindowHandle window, Point from, Point to, int button, bool restoreCursor,
                 std::uint32_t waitAfter, std::uint32_t hold, std::uint32_t waitBefore,
                 bool extraStep, std::uint32_t waitAfterPress, bool* interrupted) {
  const int physical = PhysicalButton(std::clamp(button, 0, 2));
  const std::uint32_t down = physical == 0 ? mouse_flags::LeftDown : mouse_flags::RightDown;
  const std::uint32_t up = physical == 0 ? mouse_flags::LeftUp : mouse_flags::RightUp;
  Desktop& desktop = CurrentDesktop();
  if (interrupted != nullptr) *interrupted = false;
  if (!desktop.IsWindow(window)) return false;
  const Point saved = desktop.CursorPos();
  from = WindowToScreen(window, PageToDevice(from));
  to = WindowToScreen(window, PageToDevice(to));

  // The user's hand on the button while we drag takes the mouse back: our
  // release would otherwise end the press the user began, and the drag
  // would go on under the hand.
  // Where the desktop tells the user's pointer moves from ours, a move is
  // that hand too.
  const Desktop::PrimaryButtonState start = desktop.UserPrimaryButton();
  const std::uint32_t startMoves = desktop.UserPointerMoves();
  const auto userTookOver = [&] {
    const Desktop::PrimaryButtonState now = desktop.UserPrimaryButton();
    return (now.apart && (now.down || now.presses != start.presses)) ||
           desktop.UserPointerMoves() != startMoves;
  };
  // Sleeps in short slices, watching for the hand; false when it came.
  const auto wait = [&](std::uint32_t ms) {
    const std::uint32_t begun = desktop.TickCount();
    for (;;) {
      if (userTookOver()) return false;
      const std::uint32_t waited = desktop.TickCount() - begun;
      if (waited >= ms) return true;
      desktop.Sleep(std::min<std::uint32_t>(ms - waited, 10));
    }
  };
  const auto release = [&] {
    SendButton(up);
    if (interrupted != nullptr) *interrupted = true;
    return true;
  };

  MoveCursorTo(from.x, from.y);
  if (!wait(waitBefore)) {
    if (interrupted != nullptr) *interrupted = true;
    return true;
  }
  SendButton(down);
  if (!wait(waitAfterPress)) return release();
  const int steps = extraStep ? 3 : 2;
  const int dx = std::abs(to.x - from.x) / steps, dy = std::abs(to.y - from.y) / steps;
  const int sx = to.x > from.x ? 1 : -1, sy = to.y > from.y ? 1 : -1;
  MoveCursorTo(from.x + sx * dx, from.y + sy * dy);
  if (!wait(50)) return release();
  if (extraStep) {
    MoveCursorTo(from.x + sx * 2 * dx, from.y + sy * 2 * dy);
    if (!wait(50)) return release();
  }
  MoveCursorTo(to.x + 1, to.y - 1);
  if (!wait(50)) return release();
  MoveCursorTo(to.x, to.y);
  if (!wait(100)) return release();
  if (!wait(8 + Random() % 8 + hold)) return release();
  SendButton(up);
  if (restoreCursor) {
    desktop.Sleep(waitAfter);
    MoveCursorTo(saved.x, saved.y);
  }
  return true;
}

// The board is still where the reading found it: a page zoomed or laid out
// anew since then (the user's Ctrl+wheel, a resize) would take the drag
// somewhere else. One fresh look at the anchor, as the locked search does.
bool GameScreen::BoardStillInPlace() {
  if (ScreenState != 3) return true;
  CaptureGameWindow(gameWindow);
  Point found;
  const bool seen =
      FindAnchor(gameWindow, ItemRect{anchor.x - 25, anchor.y - 25, anchor.x + 25, anchor.y + 25},
                 &found) == 3;
  MatchTolerance = kDefaultMatchTolerance;
  return seen && found == anchor;
}

bool GameScreen::ExecuteMove(const MoveList& moves) {
  if (!IsReady() || IsPrimaryButtonDown() || moves.empty()) return true;
  const std::size_t n = moves.size();
  std::size_t done = 0;
  while (done < n) {
    const int element = moves[done];
    if (!PlayActive) break;
    if (element == 104 && !AlwaysPlayAgain) {
      if (!HintPlayActive) break;
    } else if (!HintPlayActive && !IsActive()) {
      break;
    }
    if (n == 2) {
      // Positions outside the board text name nothing on the screen.
      if (InItemRange(moves[0]) && InItemRange(moves[1]) && BoardStillInPlace()) {
        LogMove(moves[0], moves[1]);
        bool interrupted = false;
        DragBetween(gameWindow, RectCenter(itemRects[moves[0]]), RectCenter(itemRects[moves[1]]), 0,
                    true, 20, 0, 0, false, 0, &interrupted);
        if (interrupted) {
          // Not played: the next step reads the board again, and the hand
          // that holds on stops auto-play as any hold does.
          LogDragInterrupted(moves[0], moves[1]);
          return true;
        }
      }
      done = 2;
    } else {
      if (InItemRange(element)) {
        LogClick(element);
        ClickInRect(gameWindow, itemRects[element], 0, true, false, 50, 50, 8);
      }
      ++done;
    }
    if (done < n) WaitPumping(static_cast<std::uint32_t>(PlayDelayUnit) * 301);
    // The marker was read before the drag; the game needs a moment while it
    // shows.
    if (n == 2 && DetectWarningMarker() == 'X') WaitPumping(1500);
  }
  return true;
}
