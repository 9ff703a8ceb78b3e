#pragma once
// Hands the newest complete revolution from the acquisition thread to the caller of
// CYdLidar::doProcessSimple. Holds one revolution: a caller slower than the scanner skips
// revolutions and always receives the newest; no revolution is delivered twice.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "x2/X2Packet.h"

namespace x2 {

class RevolutionMailbox {
 public:
  using Clock = std::chrono::steady_clock;
  enum class WaitResult { Revolution, Timeout, Closed };

  /// Starts accepting revolutions (turnOn); drops one left from an earlier run.
  void open();
  /// Stops accepting and wakes every waiter with Closed (turnOff; any thread).
  void close();
  bool isOpen() const;

  /// Acquisition thread: swaps `points` in as the newest revolution and wakes a waiter.
  void publish(std::vector<DevicePoint>& points);

  /// Caller thread: waits until a revolution not yet delivered is there, the deadline passes,
  /// or close(); on Revolution, swaps it into `points`.
  WaitResult waitNext(std::vector<DevicePoint>& points, Clock::time_point deadline);

 private:
  // Guards every member below: publish() runs on the acquisition thread, waitNext() on the
  // caller's, close() possibly on a third; without it a swap could tear a revolution.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<DevicePoint> newest_;
  bool fresh_ = false;  // newest_ holds a revolution not yet delivered
  bool open_ = false;
};

}  // namespace x2
