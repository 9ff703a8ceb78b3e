/*
 * Implements a one-slot handoff. publish() swaps a revolution into newest_ and sets fresh_, and
 * waitNext() swaps it out and clears fresh_. Every state change happens under mutex_ before
 * changed_ is notified.
 */
#include "RevolutionMailbox.h"

namespace x2 {

void RevolutionMailbox::open() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = true;
  fresh_ = false;
}

void RevolutionMailbox::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  changed_.notify_all();
}

bool RevolutionMailbox::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void RevolutionMailbox::publish(std::vector<DevicePoint>& points) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    newest_.swap(points);
    fresh_ = true;
  }
  changed_.notify_all();
}

RevolutionMailbox::WaitResult RevolutionMailbox::waitNext(std::vector<DevicePoint>& points,
                                                          Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_until(lock, deadline, [this] { return fresh_ || !open_; });
  // Closed is checked before fresh_, so after close() a pending revolution is no longer delivered.
  if (!open_) return WaitResult::Closed;
  if (!fresh_) return WaitResult::Timeout;
  newest_.swap(points);
  fresh_ = false;
  return WaitResult::Revolution;
}

}  // namespace x2
