// A look at a capture that may take seconds (the display's colours learned
// over the whole picture at every scale) made on a thread of its own, so that
// a cycle on the user-interface thread stays short: the capture is copied,
// and the answer is taken on a later cycle. One look at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class DearLook {
 public:
  DearLook() = default;
  DearLook(const DearLook&) = delete;
  DearLook& operator=(const DearLook&) = delete;
  ~DearLook() { Wait(); }

  // Starts `work` on the look's thread; false while a look runs or waits to
  // be taken.
  bool Start(std::function<void()> work);
  // A look was started and its answer not yet taken.
  bool Pending() const { return pending_; }
  // True once the look's work is done; waits for it when `wait` is set (a
  // desktop in virtual time). Its results are then the caller's to read.
  bool Done(bool wait);
  // The answer was read: the next look may start.
  void Taken();
  // Waits for a running look and forgets it.
  void Wait();

 private:
  std::thread thread_;
  std::atomic<bool> done_{false};
  bool pending_ = false;
};
