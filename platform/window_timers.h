// Window timers kept as Windows keeps them, for the desktops that have no
// WM_TIMER of their own (the fake, X11, Wayland): each does its own clock and
// pump, this the table and the order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/desktop.h"

class WindowTimers {
 public:
  // Windows' floor and ceiling for a period (USER_TIMER_MINIMUM, _MAXIMUM).
  static constexpr std::uint32_t kMinPeriod = 10;
  static constexpr std::uint32_t kMaxPeriod = 0x7FFFFFFF;

  struct Timer {
    std::uint32_t period = 0;
    std::uint64_t due = 0;
    std::uint64_t sequence = 0;  // arming order breaks ties
    Desktop::TimerHandler handler;
  };

  // Arms id, or re-arms it from now, with the period clamped.
  void Set(unsigned id, std::uint32_t ms, Desktop::TimerHandler handler, std::uint64_t now);
  void Kill(unsigned id) { timers_.erase(id); }
  bool Has(unsigned id) const { return timers_.count(id) != 0; }
  const std::map<unsigned, Timer>& All() const { return timers_; }

  // Runs the timers due at entry, earliest first; now() is the clock after
  // each handler.
  void RunDue(std::uint64_t entry, const std::function<std::uint64_t()>& now);
  // The earliest due time; false when no timer is armed.
  bool EarliestDue(std::uint64_t* due) const;
  // Milliseconds from now to the earliest due time, at most maxMs.
  std::uint64_t WaitMs(std::uint64_t maxMs, std::uint64_t now) const;

 private:
  std::map<unsigned, Timer> timers_;
  std::uint64_t sequence_ = 0;
};
