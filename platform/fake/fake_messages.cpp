// The virtual clock and the message queue with its window timers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/fake/fake_desktop.h"

namespace {

// Handlers that wait while pumping can nest; this deep means one keeps
// re-entering itself, which on Windows ends in a stack overflow. Fail loudly.
constexpr int kMaxDispatchDepth = 200;

}  // namespace

std::uint32_t FakeDesktop::TickCount() { return static_cast<std::uint32_t>(startTick_ + Now()); }

void FakeDesktop::Sleep(std::uint32_t ms) {
  const std::uint64_t end = Now() + ms;
  while (!userActs_.empty() && userActs_.begin()->first <= end) {
    const auto first = userActs_.begin();
    if (first->first > Now()) AdvanceTo(first->first);
    const std::function<void()> act = std::move(first->second);
    userActs_.erase(first);
    act();
  }
  AdvanceTo(end);
}

void FakeDesktop::UserAt(std::uint64_t time, std::function<void()> act) {
  userActs_.emplace(time, std::move(act));
}

bool FakeDesktop::SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) {
  timers_.Set(id, ms, std::move(handler), Now());
  return true;
}

void FakeDesktop::KillTimer(unsigned id) { timers_.Kill(id); }

std::vector<TimerInfo> FakeDesktop::Timers() const {
  std::vector<TimerInfo> out;
  for (const auto& [id, t] : timers_.All()) out.push_back({id, t.period, t.due});
  return out;
}

void FakeDesktop::Post(std::function<void()> message) { posted_.push_back(std::move(message)); }

void FakeDesktop::PumpMessages() {
  if (++dispatchDepth_ > kMaxDispatchDepth) {
    std::fprintf(stderr,
                 "FakeDesktop: message dispatch nested %d deep; a handler re-enters itself\n",
                 dispatchDepth_);
    std::abort();
  }
  // Only what was waiting when we were called: a handler that posts or
  // re-arms must not keep this call going for ever.
  const std::uint64_t entry = Now();
  std::vector<std::function<void()>> posted;
  posted.swap(posted_);
  for (auto& message : posted) {
    if (message) message();
  }
  timers_.RunDue(entry, [this] { return Now(); });
  --dispatchDepth_;
}

bool FakeDesktop::NextDue(std::uint64_t* due) const {
  if (!posted_.empty()) {
    *due = Now();
    return true;
  }
  return timers_.EarliestDue(due);
}

bool FakeDesktop::RunUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
  const std::uint64_t deadline = Now() + limitMs;
  for (;;) {
    if (done && done()) return true;
    PumpMessages();
    if (done && done()) return true;
    if (Now() >= deadline) return false;
    std::uint64_t next = deadline;
    if (!NextDue(&next) || next > deadline) next = deadline;
    if (next > Now()) AdvanceTo(next);
  }
}

void FakeDesktop::RunFor(std::uint64_t ms) { RunUntil(nullptr, ms); }
