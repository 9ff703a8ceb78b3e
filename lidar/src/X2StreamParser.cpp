/*
 * Finds and decodes X2 frames in a byte stream that arrives in chunks of any size. push appends
 * bytes to buffer_, and next walks from position_, returning one frame per call until it returns
 * NeedMoreBytes, while the counters tally packets, messages, skipped bytes and check-code
 * failures. A scan packet's samples are copied into packet_ before its bytes are consumed. A frame
 * split across chunks stays in the buffer at position_ until a later push completes it.
 */
#include "x2/X2StreamParser.h"

#include <algorithm>

namespace x2 {
namespace {

constexpr std::size_t kMessageHeaderBytes = 7;
// The X2 sends single responses of 20 content bytes at most; a longer claimed length is noise.
constexpr std::uint32_t kMaxMessageContentBytes = 32;
constexpr std::uint8_t kStartScanType = 0x81;
constexpr std::uint8_t kDeviceInfoType = 0x04;

bool isFrameStart(std::uint8_t byte) { return byte == 0xAA || byte == 0xA5; }

}  // namespace

X2StreamParser::X2StreamParser() { buffer_.reserve(4096); }

void X2StreamParser::push(const std::uint8_t* data, std::size_t size) {
  // Drops the bytes that earlier next calls consumed before appending, so the buffer keeps only
  // unread input.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
  position_ = 0;
  buffer_.insert(buffer_.end(), data, data + size);
}

void X2StreamParser::reset() {
  buffer_.clear();
  position_ = 0;
  counters_ = X2StreamCounters{};
}

X2Frame X2StreamParser::next() {
  while (available() > 0) {
    Attempt attempt = Attempt::Rejected;
    X2Frame frame = X2Frame::ScanPacket;
    if (*cursor() == 0xAA) {
      attempt = tryScanPacket();
    } else if (*cursor() == 0xA5) {
      attempt = tryMessage(frame);
    } else {
      const std::uint8_t* end = buffer_.data() + buffer_.size();
      // Jumps to the next 0xAA or 0xA5; when there is none, the whole rest is counted as skipped
      // and consumed.
      const std::uint8_t* found = std::find_if(cursor(), end, isFrameStart);
      counters_.skippedBytes += static_cast<std::uint64_t>(found - cursor());
      position_ = static_cast<std::size_t>(found - buffer_.data());
      continue;
    }
    if (attempt == Attempt::Decoded) return frame;
    // Leaves position_ on the frame start, so a later push can complete the frame.
    if (attempt == Attempt::Incomplete) break;
    // On a rejection, steps one byte and resynchronises, because a real frame may start inside the
    // rejected bytes.
    ++counters_.skippedBytes;
    ++position_;
  }
  return X2Frame::NeedMoreBytes;
}

X2StreamParser::Attempt X2StreamParser::tryScanPacket() {
  // Reject on the second byte early, so a lone AA does not wait for ten bytes.
  if (available() >= 2 && cursor()[1] != 0x55) return Attempt::Rejected;
  if (available() < kPacketHeaderBytes) return Attempt::Incomplete;
  const std::optional<X2PacketHeader> header = parsePacketHeader(cursor());
  if (!header) return Attempt::Rejected;
  if (available() < header->packetBytes()) return Attempt::Incomplete;
  if (computeCheckCode(cursor(), header->sampleCount) != header->checkCode) {
    ++counters_.checkCodeErrors;
    return Attempt::Rejected;
  }
  packet_.header = *header;
  const std::uint8_t* sample = cursor() + kPacketHeaderBytes;
  for (std::size_t i = 0; i < header->sampleCount; ++i, sample += 2) {
    packet_.samples[i] = static_cast<std::uint16_t>(sample[0] | (sample[1] << 8));
  }
  position_ += header->packetBytes();
  ++counters_.packets;
  return Attempt::Decoded;
}

X2StreamParser::Attempt X2StreamParser::tryMessage(X2Frame& frame) {
  if (available() >= 2 && cursor()[1] != 0x5A) return Attempt::Rejected;
  if (available() < kMessageHeaderBytes) return Attempt::Incomplete;
  const std::uint8_t* bytes = cursor();
  const std::uint32_t lengthAndMode = static_cast<std::uint32_t>(bytes[2]) |
                                      (static_cast<std::uint32_t>(bytes[3]) << 8) |
                                      (static_cast<std::uint32_t>(bytes[4]) << 16) |
                                      (static_cast<std::uint32_t>(bytes[5]) << 24);
  // The top two bits are the mode and the low 30 bits the content length; the bytes 14 00 00 00
  // give mode 0 and length 20.
  const std::uint32_t mode = lengthAndMode >> 30;
  const std::uint32_t length = lengthAndMode & 0x3FFFFFFFu;
  const std::uint8_t type = bytes[6];
  std::size_t frameBytes = 0;
  if (mode == 1 && type == kStartScanType) {
    // Continuous response: the "content" is the scan stream itself.
    frame = X2Frame::StartScanMessage;
    frameBytes = kMessageHeaderBytes;
  } else if (mode == 0 && type == kDeviceInfoType && length <= kMaxMessageContentBytes) {
    frame = X2Frame::DeviceInfoMessage;
    frameBytes = kMessageHeaderBytes + length;
  } else {
    // Other types or modes, and lengths above the bound, are rejected, and next then skips them
    // one byte at a time.
    return Attempt::Rejected;
  }
  if (available() < frameBytes) return Attempt::Incomplete;
  position_ += frameBytes;
  ++counters_.messages;
  return Attempt::Decoded;
}

}  // namespace x2
