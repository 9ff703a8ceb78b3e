/*
 * Decodes X2 scan packets. parsePacketHeader validates the fixed header, computeCheckCode checks
 * it against the samples, and decodePoints turns the raw words into a distance and a corrected
 * angle for each sample, with angles spread evenly from the first angle to the last.
 */
#include "x2/X2Packet.h"

#include <cmath>

namespace x2 {
namespace {

constexpr double kPi = 3.141592653589793;

// Little-endian 16-bit word read from two consecutive bytes.
std::uint16_t word(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

std::optional<X2PacketHeader> parsePacketHeader(const std::uint8_t* bytes) {
  if (bytes[0] != 0xAA || bytes[1] != 0x55) return std::nullopt;
  X2PacketHeader header;
  header.typeCode = bytes[2];
  header.sampleCount = bytes[3];
  header.firstAngleRaw = word(bytes + 4);
  header.lastAngleRaw = word(bytes + 6);
  header.checkCode = word(bytes + 8);
  // Both angle words must have their lowest bit set; rawAngleDegrees drops that bit before
  // scaling.
  const bool checkBitsSet = (header.firstAngleRaw & 1) && (header.lastAngleRaw & 1);
  const bool countValid = header.sampleCount >= 1 && header.sampleCount <= kMaxSamplesPerPacket;
  if (!checkBitsSet || !countValid) return std::nullopt;
  return header;
}

std::uint16_t computeCheckCode(const std::uint8_t* bytes, std::size_t sampleCount) {
  // XOR of the first four header words, which leaves out the check code at bytes 8 and 9, then of
  // every sample word.
  std::uint16_t code = word(bytes) ^ word(bytes + 2) ^ word(bytes + 4) ^ word(bytes + 6);
  const std::uint8_t* sample = bytes + kPacketHeaderBytes;
  for (std::size_t i = 0; i < sampleCount; ++i, sample += 2) code ^= word(sample);
  return code;
}

// Raw 0x0281 gives 641 >> 1 = 320, and 320 / 64 = 5 degrees.
double rawAngleDegrees(std::uint16_t raw) { return (raw >> 1) / 64.0; }

double rawDistanceMm(std::uint16_t raw) { return raw / 4.0; }

double angleCorrectionDegrees(double distanceMm) {
  // A zero distance would divide by zero below, so such samples get no correction.
  if (distanceMm == 0) return 0;
  return std::atan(21.8 * (155.3 - distanceMm) / (155.3 * distanceMm)) * (180.0 / kPi);
}

double wrapDegrees(double degrees) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  // fmod of a tiny negative value plus 360 can round up to 360 itself.
  return wrapped >= 360.0 ? 0.0 : wrapped;
}

void decodePoints(const X2Packet& packet, DevicePoint* out) {
  const X2PacketHeader& header = packet.header;
  const double first = rawAngleDegrees(header.firstAngleRaw);
  double span = rawAngleDegrees(header.lastAngleRaw) - first;
  // A packet that crosses zero, say first 350 and last 10, gets a span of 20 instead of -340.
  if (span < 0) span += 360.0;
  const std::size_t n = header.sampleCount;
  // A single sample has no step, so its angle is the first angle.
  const double step = n > 1 ? span / static_cast<double>(n - 1) : 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double distance = rawDistanceMm(packet.samples[i]);
    const double angle = first + step * static_cast<double>(i);
    out[i].distance = distance;
    out[i].angle = wrapDegrees(angle + angleCorrectionDegrees(distance));
  }
}

}  // namespace x2
