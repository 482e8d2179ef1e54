// Tick, sleep, the event pump, window timers and the grabbed keys.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/x11/x11_desktop_impl.h"

namespace x11 {
namespace {

// A steady clock keeps timers unaffected by changes to the wall clock.
const auto kStart = std::chrono::steady_clock::now();

}  // namespace

// Timers use the full 64 bits; TickCount keeps the low 32 and wraps to zero after about 49.7 days.
std::uint64_t XDesktop::NowMs() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - kStart)
                                        .count());
}

// Safe from any thread: it reads only the clock.
std::uint32_t XDesktop::TickCount() { return static_cast<std::uint32_t>(NowMs()); }

void XDesktop::Sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool XDesktop::SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) {
  if (!handler) return false;
  timers_.Set(id, ms, std::move(handler), NowMs());
  return true;
}

void XDesktop::KillTimer(unsigned id) { timers_.Kill(id); }

void XDesktop::PumpMessages() {
  if (wakePipe_[0] >= 0) {
    char drain[64];
    // Empties the pipe, so many wakes cost one pass. The read end must be non-blocking, or the
    // last read would hang.
    while (read(wakePipe_[0], drain, sizeof(drain)) > 0) {
    }
  }
  // Handlers are copied here and run once the event queue is empty, so one that changes hotKeys_
  // cannot disturb the lookup.
  std::vector<std::function<void()>> pressed;
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    if (TakeScreenChange(&e)) continue;
    if (e.type == KeyPress) {
      const auto it = hotKeys_.find(e.xkey.keycode);
      if (it != hotKeys_.end()) pressed.push_back(it->second);
    }
  }
  for (const auto& handler : pressed) handler();

  const std::uint64_t entry = NowMs();
  timers_.RunDue(entry, [this] { return NowMs(); });
}

void XDesktop::WaitForMessages(std::uint32_t maxMs) {
  XFlush(display_);
  // Events Xlib has already read no longer make the socket readable, so poll would sleep despite
  // them.
  if (XPending(display_) > 0) return;
  const std::uint64_t wait = timers_.WaitMs(maxMs, NowMs());
  if (wait == 0) return;
  pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
  // Returns early on X traffic or a byte from Wake; without a pipe only the connection is watched.
  poll(fds, wakePipe_[0] >= 0 ? 2 : 1, static_cast<int>(wait));
}

// The byte stays in the pipe until PumpMessages drains it, so a wake sent just before the poll
// still ends it.
void XDesktop::Wake() {
  if (wakePipe_[1] < 0) return;
  const char byte = 1;
  // A full pipe already wakes the waiter; nothing to do about a failure.
  [[maybe_unused]] const ssize_t n = write(wakePipe_[1], &byte, 1);
}

}  // namespace x11
