/*
 * Groups decoded scan packets into revolutions. A packet that starts a revolution closes the one
 * being collected, which counts as complete only if it opened within kMaxRevolutionTime.
 * Revolutions that are too slow or too large are counted in dropped_ and discarded. The two
 * vectors trade places by swapping, so takeRevolution() hands out the completed one without
 * copying points.
 */
#include "x2/RevolutionAssembler.h"

namespace x2 {

RevolutionAssembler::RevolutionAssembler() {
  collecting_.reserve(kMaxRevolutionPoints + kMaxSamplesPerPacket);
  completed_.reserve(kMaxRevolutionPoints + kMaxSamplesPerPacket);
}

bool RevolutionAssembler::addPacket(const X2Packet& packet, Clock::time_point now) {
  if (packet.header.startsRevolution()) {
    // The first start packet after a restart only synchronises, because there is no earlier
    // revolution to complete.
    const bool complete = synchronised_ && now - openedAt_ <= kMaxRevolutionTime;
    if (complete) collecting_.swap(completed_);
    if (synchronised_ && !complete) ++dropped_;
    collecting_.clear();
    synchronised_ = true;
    openedAt_ = now;
    append(packet);
    return complete;
  }
  if (!synchronised_) return false;
  if (now - openedAt_ > kMaxRevolutionTime ||
      collecting_.size() + packet.header.sampleCount > kMaxRevolutionPoints) {
    ++dropped_;
    restart();
    return false;
  }
  append(packet);
  return false;
}

void RevolutionAssembler::takeRevolution(std::vector<DevicePoint>& points) {
  points.swap(completed_);
  completed_.clear();
  completed_.reserve(kMaxRevolutionPoints + kMaxSamplesPerPacket);  // no-op once warmed up
}

void RevolutionAssembler::restart() {
  collecting_.clear();
  synchronised_ = false;
}

void RevolutionAssembler::append(const X2Packet& packet) {
  const std::size_t start = collecting_.size();
  collecting_.resize(start + packet.header.sampleCount);
  decodePoints(packet, collecting_.data() + start);
}

}  // namespace x2
