#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_desktop_impl.h"
#include "platform/win32/win32_test_windows.h"

namespace {

using win32_test::PumpFor;
using win32_test::PumpUntil;
using win32_test::TestWindow;

// A system that refuses the first `refusals` inputs it is given.
struct RefusingSystem {
  static inline int refusals = 0;
  static inline int calls = 0;
  static UINT WINAPI Send(UINT, LPINPUT, int) {
    ++calls;
    return refusals-- > 0 ? 0 : 1;
  }
};

TEST(Win32SendOneInput, ARefusedReleaseIsTriedOnceMoreAndNothingElseIs) {
  struct Case {
    const char* what;
    DWORD type, flags;
    int refusals;
    bool sent;
    int calls;
  };
  const Case cases[] = {
      {"left release, refused once", INPUT_MOUSE, MOUSEEVENTF_LEFTUP, 1, true, 2},
      {"right release, refused once", INPUT_MOUSE, MOUSEEVENTF_RIGHTUP, 1, true, 2},
      {"left release, refused twice", INPUT_MOUSE, MOUSEEVENTF_LEFTUP, 2, false, 2},
      {"key release, refused once", INPUT_KEYBOARD, KEYEVENTF_KEYUP, 1, true, 2},
      {"press, refused once", INPUT_MOUSE, MOUSEEVENTF_LEFTDOWN, 1, false, 1},
      {"move, refused once", INPUT_MOUSE, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 1, false, 1},
      {"key press, refused once", INPUT_KEYBOARD, 0, 1, false, 1},
      {"release, taken", INPUT_MOUSE, MOUSEEVENTF_LEFTUP, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    INPUT in{};
    in.type = c.type;
    if (c.type == INPUT_MOUSE) {
      in.mi.dwFlags = c.flags;
    } else {
      in.ki.wVk = VK_PAUSE;
      in.ki.dwFlags = c.flags;
    }
    RefusingSystem::refusals = c.refusals;
    RefusingSystem::calls = 0;
    EXPECT_EQ(win32::SendOneInput(&in, RefusingSystem::Send), c.sent);
    EXPECT_EQ(RefusingSystem::calls, c.calls);
  }
}

class Win32Input : public ::testing::Test {
 protected:
  // The executor's mapping of a primary-screen pixel to absolute input.
  bool MoveTo(int x, int y) {
    const Size s = desktop->PrimaryScreenSize();
    MouseInput m;
    m.dx = static_cast<std::int32_t>(65535.0 / (s.width - 1) * x);
    m.dy = static_cast<std::int32_t>(65535.0 / (s.height - 1) * y);
    m.flags = mouse_flags::Move | mouse_flags::Absolute;
    return desktop->SendInput(Input::Mouse(m));
  }
  bool Mouse(std::uint32_t flags) {
    MouseInput m;
    m.flags = flags;
    return desktop->SendInput(Input::Mouse(m));
  }
  bool Key(int vk, bool up) {
    KeyInput k;
    k.virtualKey = static_cast<std::uint16_t>(vk);
    k.flags = up ? key_flags::KeyUp : 0;
    return desktop->SendInput(Input::Key(k));
  }
  // A focused frame window in front of everything, logging its input.
  std::unique_ptr<TestWindow> FrontWindow(RECT rect) {
    TestWindow::Options o;
    o.className = L"MimboInput";
    o.title = L"input";
    o.rect = rect;
    o.style = WS_POPUP | WS_VISIBLE;
    auto w = std::make_unique<TestWindow>(o);
    desktop->SetForegroundWindow(w->handle());
    PumpUntil(*desktop, [&] {
      return desktop->ForegroundWindow() == w->handle() && GetFocus() == w->hwnd();
    });
    return w;
  }

  std::unique_ptr<Desktop> desktop = CreateWin32Desktop();
};

TEST_F(Win32Input, ScreenMetrics) {
  const Size primary = desktop->PrimaryScreenSize();
  const Rect all = desktop->VirtualScreen();
  EXPECT_GT(primary.width, 0);
  EXPECT_GT(primary.height, 0);
  // The primary screen has its top-left at the origin, inside the virtual one.
  EXPECT_LE(all.left, 0);
  EXPECT_LE(all.top, 0);
  EXPECT_GE(all.right, primary.width);
  EXPECT_GE(all.bottom, primary.height);
}

TEST_F(Win32Input, AbsoluteMovesLandOnTheExpectedPixel) {
  const Size s = desktop->PrimaryScreenSize();
  // The system maps back with truncation, so the executor's normalisation
  // lands a pixel short near the origin, where trunc(65535 / (W - 1) * x)
  // loses more than x / (W - 1) pixels; everywhere else it is exact.
  auto landing = [](int x, int w) {
    const auto n = static_cast<std::int64_t>(65535.0 / (w - 1) * x);
    return static_cast<int>(n * w / 65536);
  };
  for (Point p : {Point{0, 0}, Point{1, 1}, Point{2, 7}, Point{s.width - 1, s.height - 1},
                  Point{s.width / 2, s.height / 2}, Point{637, 411}, Point{191, 209},
                  Point{s.width - 2, 3}}) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    const Point expected{landing(p.x, s.width), landing(p.y, s.height)};
    EXPECT_LE(p.x - expected.x, 1);
    EXPECT_LE(p.y - expected.y, 1);
    ASSERT_TRUE(MoveTo(p.x, p.y));
    EXPECT_TRUE(PumpUntil(
        *desktop, [&] { return desktop->CursorPos() == expected; }, 500))
        << "cursor at " << desktop->CursorPos().x << "," << desktop->CursorPos().y;
  }
  // Corners and the centre are exact.
  for (int x : {0, s.width / 2, s.width - 1}) EXPECT_EQ(landing(x, s.width), x);
}

TEST_F(Win32Input, ButtonsArriveAtTheWindowUnderTheCursor) {
  auto w = FrontWindow({300, 200, 500, 350});
  const bool swapped = desktop->MouseButtonsSwapped();
  struct Case {
    std::uint32_t down, up;
    UINT downMessage, upMessage;
    int key;
  };
  const Case cases[] = {
      {mouse_flags::LeftDown, mouse_flags::LeftUp, WM_LBUTTONDOWN, WM_LBUTTONUP,
       virtual_keys::LeftButton},
      {mouse_flags::RightDown, mouse_flags::RightUp, WM_RBUTTONDOWN, WM_RBUTTONUP,
       virtual_keys::RightButton},
      {mouse_flags::MiddleDown, mouse_flags::MiddleUp, WM_MBUTTONDOWN, WM_MBUTTONUP,
       virtual_keys::MiddleButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.downMessage);
    const bool sideButton = c.key != virtual_keys::MiddleButton;
    // Swapping exchanges the left and right messages and key states.
    const UINT downMessage =
        swapped && sideButton ? (c.downMessage ^ WM_LBUTTONDOWN ^ WM_RBUTTONDOWN) : c.downMessage;
    const UINT upMessage =
        swapped && sideButton ? (c.upMessage ^ WM_LBUTTONUP ^ WM_RBUTTONUP) : c.upMessage;
    w->ClearEvents();
    ASSERT_TRUE(MoveTo(345, 260));
    ASSERT_TRUE(Mouse(c.down));
    EXPECT_TRUE(PumpUntil(*desktop, [&] { return !w->events().empty(); }));
    EXPECT_TRUE(PumpUntil(*desktop, [&] { return desktop->IsKeyDown(c.key); }));
    ASSERT_TRUE(Mouse(c.up));
    EXPECT_TRUE(PumpUntil(*desktop, [&] { return w->events().size() >= 2; }));
    EXPECT_TRUE(PumpUntil(*desktop, [&] { return !desktop->IsKeyDown(c.key); }));
    ASSERT_EQ(w->events().size(), 2u);
    EXPECT_EQ(w->events()[0].message, downMessage);
    EXPECT_EQ(w->events()[1].message, upMessage);
    for (const auto& e : w->events()) {
      EXPECT_EQ(e.client.x, 45);
      EXPECT_EQ(e.client.y, 60);
    }
  }
}

// A late pointer warp can put the cursor back where an earlier move left it;
// the press and release still land where the last move sent them.
TEST_F(Win32Input, ButtonsLandWhereTheLastMoveSentTheCursor) {
  auto w = FrontWindow({300, 200, 500, 350});
  ASSERT_TRUE(MoveTo(345, 260));
  SetCursorPos(420, 300);
  ASSERT_TRUE(Mouse(mouse_flags::LeftDown));
  SetCursorPos(420, 300);
  ASSERT_TRUE(Mouse(mouse_flags::LeftUp));
  ASSERT_TRUE(PumpUntil(*desktop, [&] { return w->events().size() >= 2; }));
  for (const auto& e : w->events()) {
    EXPECT_EQ(e.client.x, 45);
    EXPECT_EQ(e.client.y, 60);
  }
}

// A press sent right after an absolute move must land where the move went:
// under Wine an X pointer event from the old place can overtake the move.
TEST_F(Win32Input, APressRightAfterAMoveLandsWhereTheMoveWent) {
  auto w = FrontWindow({300, 200, 700, 500});
  int wrong = 0;
  std::string where;
  for (int i = 0; i < 60; ++i) {
    const int x = 10 + (i * 37) % 380, y = 10 + (i * 53) % 280;
    w->ClearEvents();
    ASSERT_TRUE(MoveTo(300 + x, 200 + y));
    ASSERT_TRUE(Mouse(mouse_flags::LeftDown));
    ASSERT_TRUE(Mouse(mouse_flags::LeftUp));
    ASSERT_TRUE(PumpUntil(*desktop, [&] { return w->events().size() >= 2; }));
    for (const auto& e : w->events()) {
      if (e.message != WM_LBUTTONDOWN && e.message != WM_LBUTTONUP) continue;
      if (e.client.x != x || e.client.y != y) {
        ++wrong;
        where += " (" + std::to_string(x) + "," + std::to_string(y) + ")->(" +
                 std::to_string(e.client.x) + "," + std::to_string(e.client.y) + ")";
      }
    }
    // Another window shown and hidden under the pointer, as the game's
    // screens and our own window do between moves.
    if (i % 10 == 9) {
      TestWindow::Options o;
      o.className = L"MimboFlash";
      o.rect = {320, 220, 420, 320};
      o.style = WS_POPUP | WS_VISIBLE;
      TestWindow flash(o);
      PumpFor(*desktop, 20);
    }
  }
  EXPECT_EQ(wrong, 0) << where;
}

TEST_F(Win32Input, KeysArriveAtTheFocusedWindow) {
  auto w = FrontWindow({300, 200, 500, 350});
  // The zoom reset the locator sends: Ctrl down, 0 down, 0 up, Ctrl up.
  // (Key state is checked on the mouse buttons only, the one the program
  // reads: Wine squares injected keys with the X server's keyboard state.)
  for (auto [vk, up] :
       {std::pair{virtual_keys::Control, false}, std::pair{virtual_keys::Digit0, false},
        std::pair{virtual_keys::Digit0, true}, std::pair{virtual_keys::Control, true}}) {
    ASSERT_TRUE(Key(vk, up));
  }
  EXPECT_TRUE(PumpUntil(*desktop, [&] { return w->events().size() >= 4; }));
  ASSERT_EQ(w->events().size(), 4u);
  const std::pair<UINT, WPARAM> expected[] = {{WM_KEYDOWN, virtual_keys::Control},
                                              {WM_KEYDOWN, virtual_keys::Digit0},
                                              {WM_KEYUP, virtual_keys::Digit0},
                                              {WM_KEYUP, virtual_keys::Control}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(w->events()[i].message, expected[i].first) << i;
    EXPECT_EQ(w->events()[i].wParam, expected[i].second) << i;
  }
}

TEST_F(Win32Input, SwappedButtonsAreReported) {
  const bool before = desktop->MouseButtonsSwapped();
  SwapMouseButton(!before);
  EXPECT_EQ(desktop->MouseButtonsSwapped(), !before);
  SwapMouseButton(before);
  EXPECT_EQ(desktop->MouseButtonsSwapped(), before);
}

}  // namespace

// A left-handed user's primary is the physical right button. Whether the
// low-level hook's messages name buttons before or after the swap, the
// user's primary follows: the hook learns it from a press of ours. Both ways
// are fed to it as the system would give them.
TEST_F(Win32Input, TheUsersPrimaryButtonFollowsTheSwapWhereverTheHookSeesIt) {
  ASSERT_TRUE(WatchUserMouse());
  const bool before = desktop->MouseButtonsSwapped();
  struct Case {
    const char* what;
    bool swapped;
    bool hookAfterSwap;
  };
  const Case cases[] = {{"unswapped", false, false},
                        {"swapped, the hook's messages after the swap", true, true},
                        {"swapped, the hook's messages before the swap", true, false},
                        {"swapped back", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwapMouseButton(c.swapped);
    ASSERT_EQ(desktop->MouseButtonsSwapped(), c.swapped);
    const int primary = c.swapped ? 1 : 0;  // physical
    const auto message = [&](int physical, bool down) -> WPARAM {
      const int named = c.swapped && c.hookAfterSwap ? 1 - physical : physical;
      if (named == 0) return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    };
    // A drag of ours presses the physical primary.
    win32::NoteOwnPress(primary, c.swapped);
    win32::TakeMouseEvent(message(primary, true), true);
    win32::TakeMouseEvent(message(primary, false), true);
    const std::uint32_t presses = desktop->UserPrimaryButton().presses;

    win32::TakeMouseEvent(message(1 - primary, true), false);
    EXPECT_FALSE(desktop->UserPrimaryButton().down) << "the secondary is no hold";
    EXPECT_EQ(desktop->UserPrimaryButton().presses, presses);
    win32::TakeMouseEvent(message(1 - primary, false), false);

    win32::TakeMouseEvent(message(primary, true), false);
    EXPECT_TRUE(desktop->UserPrimaryButton().down);
    EXPECT_EQ(desktop->UserPrimaryButton().presses, presses + 1);
    win32::TakeMouseEvent(message(primary, false), false);
    EXPECT_FALSE(desktop->UserPrimaryButton().down);
  }
  SwapMouseButton(before);
}

// The same through the system's own hook: with the buttons swapped, after
// one press of ours, the user's hold of the physical right button is the
// primary's, their left button's is not.
TEST_F(Win32Input, ALeftHandedUsersHoldIsTheirPrimaryButtons) {
  ASSERT_TRUE(WatchUserMouse());
  auto w = FrontWindow({300, 200, 500, 350});
  ASSERT_TRUE(MoveTo(345, 260));
  const bool before = desktop->MouseButtonsSwapped();
  SwapMouseButton(TRUE);
  ASSERT_TRUE(Mouse(mouse_flags::RightDown));
  PumpFor(*desktop, 100);
  ASSERT_TRUE(Mouse(mouse_flags::RightUp));
  PumpFor(*desktop, 100);
  // Another program's input, as a hand at a remote-control tool gives it.
  const auto hand = [](DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    return ::SendInput(1, &in, sizeof(INPUT)) == 1;
  };
  const std::uint32_t presses = desktop->UserPrimaryButton().presses;
  ASSERT_TRUE(hand(MOUSEEVENTF_LEFTDOWN));
  PumpFor(*desktop, 300);
  EXPECT_FALSE(desktop->UserPrimaryButton().down);
  ASSERT_TRUE(hand(MOUSEEVENTF_LEFTUP));
  ASSERT_TRUE(hand(MOUSEEVENTF_RIGHTDOWN));
  EXPECT_TRUE(PumpUntil(*desktop, [&] { return desktop->UserPrimaryButton().down; }));
  EXPECT_EQ(desktop->UserPrimaryButton().presses, presses + 1);
  ASSERT_TRUE(hand(MOUSEEVENTF_RIGHTUP));
  EXPECT_TRUE(PumpUntil(*desktop, [&] { return !desktop->UserPrimaryButton().down; }));
  SwapMouseButton(before);
}
