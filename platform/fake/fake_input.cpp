// Synthesized and user input: the cursor, the buttons, the keyboard.
#include <algorithm>

#include "platform/fake/fake_desktop.h"

namespace {

bool Contains(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Windows maps an absolute coordinate onto a span of pixels by scaling with
// 65536 and truncating, so 0 is the first pixel and 65535 the last.
std::int32_t Denormalise(std::int32_t d, std::int32_t origin, std::int32_t size) {
  return static_cast<std::int32_t>(origin + ((std::int64_t{d} * size) >> 16));
}

bool IsMouseButton(int vk) {
  return vk == virtual_keys::LeftButton || vk == virtual_keys::RightButton ||
         vk == virtual_keys::MiddleButton;
}

}  // namespace

Point FakeDesktop::KeepOnMonitor(Point p) const {
  Point best = p;
  std::int64_t bestDistance = -1;
  for (const Rect& m : monitors_) {
    if (Contains(m, p)) return p;
    const Point q{std::clamp(p.x, m.left, m.right - 1), std::clamp(p.y, m.top, m.bottom - 1)};
    const std::int64_t dx = std::int64_t{q.x} - p.x;
    const std::int64_t dy = std::int64_t{q.y} - p.y;
    const std::int64_t distance = dx * dx + dy * dy;
    if (bestDistance < 0 || distance < bestDistance) {
      best = q;
      bestDistance = distance;
    }
  }
  return best;
}

void FakeDesktop::DeliverMouse(FakeWindow& window, FakeMouseEvent::Kind kind,
                               FakeMouseEvent::Button button) {
  if (!window.alive_) return;
  const Rect r = window.ScreenRect();
  const FakeMouseEvent event{
      kind, button, cursor_, {cursor_.x - r.left, cursor_.y - r.top}, TickCount()};
  window.mouseEvents_.push_back(event);
  window.OnMouse(event);
}

void FakeDesktop::MoveCursor(Point target) {
  target = KeepOnMonitor(target);
  if (target == cursor_) return;
  cursor_ = target;
  FakeWindow* receiver = capture_ != nullptr ? capture_ : Find(WindowFromPoint(cursor_));
  if (receiver != nullptr)
    DeliverMouse(*receiver, FakeMouseEvent::Kind::Move, FakeMouseEvent::Button::Left);
}

void FakeDesktop::Button(int physicalButton, bool down) {
  keyDown_[physicalButton] = down;
  FakeMouseEvent::Button button = FakeMouseEvent::Button::Middle;
  if (physicalButton == virtual_keys::LeftButton) {
    button = swapped_ ? FakeMouseEvent::Button::Right : FakeMouseEvent::Button::Left;
  } else if (physicalButton == virtual_keys::RightButton) {
    button = swapped_ ? FakeMouseEvent::Button::Left : FakeMouseEvent::Button::Right;
  }
  FakeWindow* receiver = capture_ != nullptr ? capture_ : Find(WindowFromPoint(cursor_));
  if (receiver == nullptr) return;
  if (down) {
    if (capture_ == nullptr) {
      FakeWindow* top = TopLevelOf(receiver);
      if (top->activatesOnClick_) Activate(*top);
      if (receiver->capturesDrags_) capture_ = receiver;
    }
    DeliverMouse(*receiver, FakeMouseEvent::Kind::Press, button);
    return;
  }
  DeliverMouse(*receiver, FakeMouseEvent::Kind::Release, button);
  if (!IsKeyDown(virtual_keys::LeftButton) && !IsKeyDown(virtual_keys::RightButton) &&
      !IsKeyDown(virtual_keys::MiddleButton)) {
    capture_ = nullptr;
  }
}

void FakeDesktop::DeliverKey(int virtualKey, bool down) {
  FakeWindow* target =
      focus_ != nullptr && focus_->alive_ && TopLevelOf(focus_)->handle_ == foreground_
          ? focus_
          : Find(foreground_);
  if (target == nullptr) return;
  const FakeKeyEvent event{virtualKey, down, TickCount()};
  target->keyEvents_.push_back(event);
  target->OnKey(event);
}

bool FakeDesktop::SendInput(const Input& input) {
  inputLog_.push_back({Now(), TickCount(), input, cursor_});
  const std::size_t entry = inputLog_.size() - 1;
  if (input.kind == Input::Kind::Keyboard) {
    const int vk = input.key.virtualKey;
    const bool down = (input.key.flags & key_flags::KeyUp) == 0;
    if (vk != 0) {
      keyDown_[vk] = down;
      DeliverKey(vk, down);
    }
  } else {
    const MouseInput& m = input.mouse;
    // Without the move flag Windows ignores dx and dy, absolute or not.
    if (m.flags & mouse_flags::Move) {
      Point target;
      if (m.flags & mouse_flags::Absolute) {
        const Rect span = (m.flags & mouse_flags::VirtualDesk) ? VirtualScreen() : monitors_[0];
        target = {Denormalise(m.dx, span.left, span.Width()),
                  Denormalise(m.dy, span.top, span.Height())};
      } else {
        target = {cursor_.x + m.dx, cursor_.y + m.dy};
      }
      MoveCursor(target);
    }
    // Button flags name physical buttons; one input may carry several.
    static constexpr struct {
      std::uint32_t flag;
      int button;
      bool down;
    } kButtons[] = {
        {mouse_flags::LeftDown, virtual_keys::LeftButton, true},
        {mouse_flags::LeftUp, virtual_keys::LeftButton, false},
        {mouse_flags::RightDown, virtual_keys::RightButton, true},
        {mouse_flags::RightUp, virtual_keys::RightButton, false},
        {mouse_flags::MiddleDown, virtual_keys::MiddleButton, true},
        {mouse_flags::MiddleUp, virtual_keys::MiddleButton, false},
    };
    for (const auto& b : kButtons) {
      if (m.flags & b.flag) Button(b.button, b.down);
    }
  }
  inputLog_[entry].cursorAfter = cursor_;
  return true;
}

namespace {

void NoteUserButton(std::map<int, bool>& held, std::uint32_t (&presses)[2], int key, bool down) {
  if (key != virtual_keys::LeftButton && key != virtual_keys::RightButton) return;
  if (down && !held[key]) ++presses[key == virtual_keys::LeftButton ? 0 : 1];
  held[key] = down;
}

}  // namespace

void FakeDesktop::UserButton(int physicalButton, bool down) {
  if (!IsMouseButton(physicalButton)) return;
  NoteUserButton(userDown_, userPresses_, physicalButton, down);
  Button(physicalButton, down);
}

void FakeDesktop::SetKeyState(int virtualKey, bool down) {
  NoteUserButton(userDown_, userPresses_, virtualKey, down);
  keyDown_[virtualKey] = down;
}

Desktop::PrimaryButtonState FakeDesktop::UserPrimaryButton() {
  const int key = swapped_ ? virtual_keys::RightButton : virtual_keys::LeftButton;
  PrimaryButtonState b;
  const auto it = userDown_.find(key);
  b.down = it != userDown_.end() && it->second;
  b.presses = userPresses_[key == virtual_keys::LeftButton ? 0 : 1];
  b.apart = true;
  return b;
}

void FakeDesktop::UserMoveCursor(Point screen) {
  if (!(screen == CursorPos())) ++userPointerMoves_;
  MoveCursor(screen);
}

void FakeDesktop::UserKey(int virtualKey, bool down) {
  keyDown_[virtualKey] = down;
  DeliverKey(virtualKey, down);
}

bool FakeDesktop::IsKeyDown(int virtualKey) {
  const auto it = keyDown_.find(virtualKey);
  return it != keyDown_.end() && it->second;
}
