#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace {

// The program's own wait: keep dispatching while the clock runs.
std::uint32_t WaitPumping(Desktop& d, std::uint32_t ms) {
  const std::uint32_t start = d.TickCount();
  while (static_cast<std::uint32_t>(d.TickCount() - start) < ms) {
    d.PumpMessages();
    d.Sleep(1);
  }
  return d.TickCount() - start;
}

// "id@ms" entries, so a failing timeline reads at a glance.
struct Log {
  FakeDesktop& d;
  std::vector<std::string> lines;
  void Add(const std::string& what) { lines.push_back(what + "@" + std::to_string(d.Now())); }
  Desktop::TimerHandler Recorder() {
    return [this](unsigned id) { Add(std::to_string(id)); };
  }
};

using Lines = std::vector<std::string>;

TEST(FakeMessages, TimersFireInVirtualTimeAndArmingOrder) {
  FakeDesktop d;
  Log log{d};
  d.SetTimer(1, 30, log.Recorder());
  d.SetTimer(2, 10, log.Recorder());
  d.SetTimer(3, 20, log.Recorder());
  d.SetTimer(4, 20, log.Recorder());
  d.SetTimer(5, 0, [&](unsigned id) {
    log.Add(std::to_string(id));
    d.KillTimer(id);
  });
  d.RunFor(60);
  EXPECT_EQ(log.lines, (Lines{"2@10", "5@10", "2@20", "3@20", "4@20", "1@30", "2@30", "2@40",
                              "3@40", "4@40", "2@50", "1@60", "2@60", "3@60", "4@60"}));
  EXPECT_EQ(d.Now(), 60u);
}

TEST(FakeMessages, HandlersRearmReplaceAndKillTimers) {
  FakeDesktop d;
  Log log{d};
  d.SetTimer(1, 10, [&](unsigned id) {
    log.Add("1");
    d.KillTimer(2);  // due at the same moment, not yet run
    d.KillTimer(id);
  });
  d.SetTimer(2, 10, log.Recorder());
  d.SetTimer(3, 50, [&](unsigned id) {
    log.Add("3");
    d.SetTimer(id, 70, [&](unsigned) { log.Add("3'"); });
  });
  d.SetTimer(4, 45, [&](unsigned) {
    log.Add("4");
    d.SetTimer(6, 5, [&](unsigned id) {
      log.Add("6");
      d.KillTimer(id);
    });
  });
  d.RunFor(140);
  EXPECT_EQ(log.lines, (Lines{"1@10", "4@45", "3@50", "6@55", "4@90", "6@100", "3'@120", "4@135"}));
  EXPECT_FALSE(d.HasTimer(1));
  EXPECT_FALSE(d.HasTimer(2));
  ASSERT_TRUE(d.HasTimer(3));
  const std::vector<TimerInfo> timers = d.Timers();
  ASSERT_EQ(timers.size(), 3u);  // 3, 4 and 6 (armed again at 135)
  EXPECT_EQ(timers[0].period, 70u);
  EXPECT_EQ(timers[0].due, 190u);
}

TEST(FakeMessages, HandlerThatWaitsPumpingLetsOthersRunAndItselfOnlyWhenDue) {
  FakeDesktop d;
  Log log{d};
  bool busy = false;  // the play cycle's kind of guard against a second step
  d.SetTimer(1, 100, [&](unsigned) {
    log.Add("1");
    if (busy) return;
    busy = true;
    d.PumpMessages();  // nothing is due again yet: no nested call of this handler
    WaitPumping(d, 250);
    busy = false;
    log.Add("1 done");
  });
  d.SetTimer(2, 60, [&](unsigned) {
    log.Add("2");
    d.SetTimer(3, 10, [&](unsigned id) {  // the timer table changes during a nested dispatch
      log.Add("3");
      d.KillTimer(id);
    });
  });
  d.RunFor(399);
  EXPECT_EQ(log.lines,
            (Lines{"2@60", "3@70", "1@100", "2@120", "3@130", "2@180", "3@190", "1@200", "2@240",
                   "3@250", "1@300", "2@300", "3@310", "1 done@350", "2@360", "3@370"}));
}

TEST(FakeMessagesDeathTest, RunawayReentryFailsLoudly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        FakeDesktop d;
        d.SetTimer(1, 10, [&](unsigned) { WaitPumping(d, 1000); });
        d.RunFor(100000);
      },
      "re-enters itself");
}

TEST(FakeMessages, SleepDoesNotDispatchAndMissedPeriodsCollapse) {
  FakeDesktop d;
  Log log{d};
  d.SetTimer(1, 100, log.Recorder());
  d.Sleep(350);
  EXPECT_TRUE(log.lines.empty());
  d.PumpMessages();
  d.PumpMessages();
  d.RunFor(50);
  EXPECT_EQ(log.lines, (Lines{"1@350", "1@400"}));
}

TEST(FakeMessages, OnePumpEndsEvenWhenHandlersOutlastTheirPeriod) {
  FakeDesktop d;
  int calls = 0;
  d.SetTimer(1, 10, [&](unsigned) {
    if (++calls < 5) d.Sleep(15);  // busy past its own next due time
  });
  d.Sleep(10);
  d.PumpMessages();
  EXPECT_EQ(calls, 1);
  d.PumpMessages();
  EXPECT_EQ(calls, 2) << "overdue again by then";
}

TEST(FakeMessages, PostedMessagesRunAtTheNextPump) {
  FakeDesktop d;
  Log log{d};
  d.Post([&] {
    log.Add("a");
    d.Post([&] { log.Add("c"); });
  });
  d.Post([&] { log.Add("b"); });
  EXPECT_EQ(WaitPumping(d, 0), 0u);
  EXPECT_TRUE(log.lines.empty()) << "a zero wait dispatches nothing";
  d.PumpMessages();
  EXPECT_EQ(log.lines, (Lines{"a@0", "b@0"}));
  EXPECT_TRUE(d.RunUntil([&] { return log.lines.size() == 3; }, 1000));
  EXPECT_EQ(log.lines.back(), "c@0");
}

TEST(FakeMessages, TickCountWrapsAndWaitsStillEnd) {
  FakeDesktop d({800, 600}, 0xFFFFFF00u);
  EXPECT_EQ(d.TickCount(), 0xFFFFFF00u);
  std::vector<std::uint32_t> ticks;
  d.SetTimer(1, 100, [&](unsigned) { ticks.push_back(d.TickCount()); });
  EXPECT_EQ(WaitPumping(d, 0x200), 0x200u);
  EXPECT_EQ(d.TickCount(), 0x100u);
  EXPECT_EQ(ticks, (std::vector<std::uint32_t>{0xFFFFFF64u, 0xFFFFFFC8u, 0x2Cu, 0x90u, 0xF4u}));
}

TEST(FakeMessages, AnHourOfPlayRunsAtOnce) {
  FakeDesktop d;
  int steps = 0;
  bool limitReached = false;
  d.SetTimer(105, 1204, [&](unsigned) { ++steps; });
  d.SetTimer(106, 3600000, [&](unsigned id) {
    d.KillTimer(id);
    limitReached = true;
  });
  EXPECT_TRUE(d.RunUntil([&] { return limitReached; }, 4 * 3600000ull));
  EXPECT_EQ(d.Now(), 3600000u);
  EXPECT_EQ(steps, 3600000 / 1204);

  EXPECT_FALSE(d.RunUntil([] { return false; }, 1000));
  EXPECT_EQ(d.Now(), 3601000u);
}

}  // namespace
