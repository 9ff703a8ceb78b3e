#pragma once
// Scan packets of the YDLIDAR X2 and the formulas that turn them into points.
//
// Notation: a "raw" value is the 16-bit little-endian word as it is on the wire; angles without a
// suffix are degrees in the device frame (clockwise, [0, 360)); distances are millimetres.
//
// Packet layout (10 + 2·n bytes): AA 55 | CT | LSN=n | FSA | LSA | CS | S1 … Sn.
// All functions here are pure and may be called from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace x2 {

constexpr std::size_t kPacketHeaderBytes = 10;
/// Largest sample count accepted in one packet (the X2 sends at most 40; other models 80).
constexpr std::size_t kMaxSamplesPerPacket = 80;
constexpr std::size_t kMaxPacketBytes = kPacketHeaderBytes + 2 * kMaxSamplesPerPacket;

/// The fixed part of a scan packet, read from its first 10 bytes.
struct X2PacketHeader {
  std::uint8_t typeCode = 0;      ///< CT; bit 0 set marks the first packet of a revolution
  std::uint8_t sampleCount = 0;   ///< LSN, 1 … kMaxSamplesPerPacket
  std::uint16_t firstAngleRaw = 0;  ///< FSA: bit 0 check bit (1), bits 15–1 angle × 64
  std::uint16_t lastAngleRaw = 0;   ///< LSA, same format
  std::uint16_t checkCode = 0;      ///< CS as sent

  bool startsRevolution() const { return (typeCode & 0x01) != 0; }
  std::size_t packetBytes() const { return kPacketHeaderBytes + 2 * std::size_t{sampleCount}; }
};

/// A complete scan packet whose check code matched.
struct X2Packet {
  X2PacketHeader header;
  std::array<std::uint16_t, kMaxSamplesPerPacket> samples{};  ///< raw distances, 0.25 mm each
};

/// One measured point in the device frame.
struct DevicePoint {
  double angle = 0;     ///< degrees, clockwise, [0, 360); corrected unless distance is 0
  double distance = 0;  ///< millimetres; 0 = no return
};

/// Reads the header at `bytes` (at least kPacketHeaderBytes readable). Empty unless the bytes
/// start with AA 55, both angle check bits are 1 and 1 ≤ LSN ≤ kMaxSamplesPerPacket.
std::optional<X2PacketHeader> parsePacketHeader(const std::uint8_t* bytes);

/// Check code of the packet at `bytes` (header.packetBytes() readable): the XOR of all its
/// little-endian words except the CS word at offset 8.
std::uint16_t computeCheckCode(const std::uint8_t* bytes, std::size_t sampleCount);

/// First-level angle of a raw FSA/LSA word: (raw >> 1) / 64 degrees, exact.
double rawAngleDegrees(std::uint16_t raw);

/// Distance of a raw sample: raw / 4 millimetres, exact.
double rawDistanceMm(std::uint16_t raw);

/// Second-level angle correction for a distance (mm > 0):
/// atan(21.8 · (155.3 − d) / (155.3 · d)) in degrees; 0 for d = 0.
double angleCorrectionDegrees(double distanceMm);

/// Reduces an angle in degrees into [0, 360).
double wrapDegrees(double degrees);

/// The corrected points of a packet, in sample order: sample i (0-based) of n sits at
/// FSA + Δ·i/(n−1), Δ = LSA − FSA (+360 when negative), then the correction is added.
/// Writes header.sampleCount points to `out`.
void decodePoints(const X2Packet& packet, DevicePoint* out);

}  // namespace x2
