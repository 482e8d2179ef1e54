#include "platform/window_timers.h"

#include <algorithm>

void WindowTimers::Set(unsigned id, std::uint32_t ms, Desktop::TimerHandler handler,
                       std::uint64_t now) {
  const std::uint32_t period = std::clamp(ms, kMinPeriod, kMaxPeriod);
  timers_[id] = Timer{period, now + period, ++sequence_, std::move(handler)};
}

void WindowTimers::RunDue(std::uint64_t entry, const std::function<std::uint64_t()>& now) {
  // Only timers due at entry: a handler that re-arms or waits while pumping
  // must not keep the pump going for ever.
  for (;;) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due > entry) continue;
      if (next == timers_.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.sequence < next->second.sequence)) {
        next = it;
      }
    }
    if (next == timers_.end()) break;
    Timer& timer = next->second;
    // Periods missed while nobody pumped collapse into this one message, as
    // WM_TIMER does, and the next is due after now: a handler that waits while
    // pumping sees its own timer again only when it is due again.
    const std::uint64_t at = now();
    timer.due += std::uint64_t{timer.period} * ((at - timer.due) / timer.period + 1);
    // A copy: the handler may kill or replace its own timer.
    const Desktop::TimerHandler handler = timer.handler;
    const unsigned id = next->first;
    if (handler) handler(id);
  }
}

bool WindowTimers::EarliestDue(std::uint64_t* due) const {
  bool any = false;
  for (const auto& [id, t] : timers_) {
    if (!any || t.due < *due) *due = t.due;
    any = true;
  }
  return any;
}

std::uint64_t WindowTimers::WaitMs(std::uint64_t maxMs, std::uint64_t now) const {
  std::uint64_t due = 0;
  if (!EarliestDue(&due)) return maxMs;
  return std::min(maxMs, due > now ? due - now : 0);
}
