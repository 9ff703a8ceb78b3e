#pragma once
// Splits the X2's byte stream into frames: scan packets (AA 55 …) and the two response messages
// it sends at power-on (A5 5A …: start-scan, device information).
//
// Resynchronisation: whenever a candidate frame fails (bad header, bad check code), only its
// first byte is dropped and the search restarts at the next byte, so a false header never
// swallows a real packet behind it. A truncated packet is therefore rejected as soon as enough
// bytes follow it to show a wrong check code, and the packet after it is still decoded.
//
// One parser belongs to one thread; it is not synchronised.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "x2/X2Packet.h"

namespace x2 {

enum class X2Frame {
  NeedMoreBytes,      ///< no complete frame in the buffered bytes
  ScanPacket,         ///< packet() holds a scan packet with a valid check code
  StartScanMessage,   ///< A5 5A 05 00 00 40 81: the scanner (re)started its stream
  DeviceInfoMessage,  ///< A5 5A 14 00 00 00 04 + 20 content bytes
};

/// Running totals since construction or reset(), in bytes and frames.
struct X2StreamCounters {
  std::uint64_t packets = 0;           ///< scan packets decoded
  std::uint64_t checkCodeErrors = 0;   ///< candidate packets dropped for a wrong check code
  std::uint64_t messages = 0;          ///< A5 5A messages skipped
  std::uint64_t skippedBytes = 0;      ///< bytes belonging to no frame
};

class X2StreamParser {
 public:
  X2StreamParser();

  /// Appends received bytes. Call next() until it returns NeedMoreBytes before the next push,
  /// so that the buffer never holds more than one partial frame plus the new bytes.
  void push(const std::uint8_t* data, std::size_t size);

  /// Decodes the next frame from the buffered bytes.
  X2Frame next();

  /// The packet of the last next() that returned ScanPacket.
  const X2Packet& packet() const { return packet_; }

  const X2StreamCounters& counters() const { return counters_; }

  /// Forgets buffered bytes and counters (e.g. after the port was reopened).
  void reset();

 private:
  enum class Attempt { Decoded, Rejected, Incomplete };
  Attempt tryScanPacket();
  Attempt tryMessage(X2Frame& frame);
  std::size_t available() const { return buffer_.size() - position_; }
  const std::uint8_t* cursor() const { return buffer_.data() + position_; }

  std::vector<std::uint8_t> buffer_;
  std::size_t position_ = 0;  // first byte not yet consumed
  X2Packet packet_;
  X2StreamCounters counters_;
};

}  // namespace x2
