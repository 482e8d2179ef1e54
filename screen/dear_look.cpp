#include "screen/dear_look.h"

#include <utility>

bool DearLook::Start(std::function<void()> work) {
  if (pending_) return false;
  if (thread_.joinable()) thread_.join();
  done_.store(false, std::memory_order_relaxed);
  pending_ = true;
  // What the work writes is read only after done_ is seen set (release,
  // then acquire in Done).
  thread_ = std::thread([this, work = std::move(work)] {
    work();
    done_.store(true, std::memory_order_release);
  });
  return true;
}

bool DearLook::Done(bool wait) {
  if (!pending_) return false;
  if (wait && thread_.joinable()) thread_.join();
  return done_.load(std::memory_order_acquire);
}

void DearLook::Taken() {
  if (thread_.joinable()) thread_.join();
  pending_ = false;
}

void DearLook::Wait() {
  if (thread_.joinable()) thread_.join();
  pending_ = false;
}
