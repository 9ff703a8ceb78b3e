#pragma once
// Collects decoded scan packets into complete revolutions.
//
// A packet with bit 0 of CT set (the "zero packet") closes the revolution collected so far and
// its own samples open the next one. Everything before the first zero packet is discarded,
// because that revolution was entered midway. Memory is bounded: a revolution that grows past
// kMaxRevolutionPoints points or lasts longer than kMaxRevolutionTime is dropped, and collection
// restarts at the next zero packet.
//
// One assembler belongs to one thread; it is not synchronised.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "x2/X2Packet.h"

namespace x2 {

class RevolutionAssembler {
 public:
  using Clock = std::chrono::steady_clock;

  /// Twice the points of a revolution at the slowest rate (3000 samples/s at 4 Hz = 750).
  static constexpr std::size_t kMaxRevolutionPoints = 1500;
  /// The X2 turns at 4–8 Hz; a revolution open this long lost its zero packet.
  static constexpr Clock::duration kMaxRevolutionTime = std::chrono::seconds(2);

  RevolutionAssembler();

  /// Adds a packet received at `now`. Returns true when the packet completed a revolution,
  /// which is then available through takeRevolution().
  bool addPacket(const X2Packet& packet, Clock::time_point now);

  /// Swaps the completed revolution into `points` (device frame, in the order measured).
  /// The vector passed in is reused as buffer, so steady operation allocates nothing.
  void takeRevolution(std::vector<DevicePoint>& points);

  /// Drops the revolution being collected and waits for the next zero packet (used when the
  /// scanner restarts or the port was reopened).
  void restart();

  /// Revolutions dropped for exceeding the point or time bound.
  std::uint64_t droppedRevolutions() const { return dropped_; }

 private:
  void append(const X2Packet& packet);

  std::vector<DevicePoint> collecting_;
  std::vector<DevicePoint> completed_;
  bool synchronised_ = false;  // a zero packet opened the revolution being collected
  Clock::time_point openedAt_{};
  std::uint64_t dropped_ = 0;
};

}  // namespace x2
