#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_test_windows.h"

namespace {

using win32_test::PumpFor;
using win32_test::PumpUntil;

class Win32Messages : public ::testing::Test {
 protected:
  std::unique_ptr<Desktop> desktop = CreateWin32Desktop();
};

TEST_F(Win32Messages, TickCountFollowsSleep) {
  const std::uint32_t start = desktop->TickCount();
  desktop->Sleep(60);
  const std::uint32_t elapsed = desktop->TickCount() - start;
  // The tick moves in steps of about 16 ms, and under Wine it can be one step
  // stale when read.
  EXPECT_GE(elapsed, 28u);
  EXPECT_LT(elapsed, 1000u);
}

TEST_F(Win32Messages, TimersFireOnlyWhileMessagesAreDispatched) {
  std::vector<unsigned> fired;
  ASSERT_TRUE(desktop->SetTimer(104, 10, [&](unsigned id) { fired.push_back(id); }));
  desktop->Sleep(60);
  EXPECT_TRUE(fired.empty()) << "no handler runs outside dispatch";
  EXPECT_TRUE(PumpUntil(*desktop, [&] { return fired.size() >= 3; }));
  for (unsigned id : fired) EXPECT_EQ(id, 104u);

  desktop->KillTimer(104);
  fired.clear();
  PumpFor(*desktop, 60);
  EXPECT_TRUE(fired.empty());
}

TEST_F(Win32Messages, ReArmingReplacesTheHandler) {
  int first = 0;
  int second = 0;
  ASSERT_TRUE(desktop->SetTimer(105, 10, [&](unsigned) { ++first; }));
  ASSERT_TRUE(desktop->SetTimer(105, 10, [&](unsigned) { ++second; }));
  EXPECT_TRUE(PumpUntil(*desktop, [&] { return second >= 2; }));
  EXPECT_EQ(first, 0);
}

TEST_F(Win32Messages, HandlersMayKillOrReArmTheirOwnTimer) {
  int once = 0;
  ASSERT_TRUE(desktop->SetTimer(112, 10, [&](unsigned id) {
    ++once;
    desktop->KillTimer(id);
  }));
  int chain = 0;
  std::function<void(unsigned)> step = [&](unsigned id) {
    if (++chain < 3)
      desktop->SetTimer(id, 10, step);
    else
      desktop->KillTimer(id);
  };
  ASSERT_TRUE(desktop->SetTimer(113, 10, step));
  PumpUntil(*desktop, [&] { return chain >= 3; });
  PumpFor(*desktop, 60);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(chain, 3);
  EXPECT_FALSE(desktop->SetTimer(114, 10, nullptr));
}

TEST_F(Win32Messages, TimersOutliveAnEarlierDesktop) {
  {
    auto earlier = CreateWin32Desktop();
    ASSERT_TRUE(earlier->SetTimer(1, 10, [](unsigned) {}));
  }
  int fired = 0;
  ASSERT_TRUE(desktop->SetTimer(1, 10, [&](unsigned) { ++fired; }));
  EXPECT_TRUE(PumpUntil(*desktop, [&] { return fired > 0; }));
}

TEST_F(Win32Messages, PumpDispatchesPostedMessagesAndKeepsQuit) {
  win32_test::TestWindow w({});
  PostMessageW(w.hwnd(), WM_APP, 7, 0);
  PostQuitMessage(3);
  desktop->PumpMessages();
  ASSERT_EQ(w.events().size(), 1u);
  EXPECT_EQ(w.events()[0].message, static_cast<UINT>(WM_APP));
  // The quit request stays for the loop that owns the program.
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
