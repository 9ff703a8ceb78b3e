// Packet header, check code and the angle/distance formulas against the worked examples of the
// X2 protocol reference (manual examples, our own 4-sample packet crossing 0°, and the vendor's
// zero packet). Expected values are written out, never recomputed with the driver's helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "x2/X2Packet.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 4 samples from 358.5° to 1.0° (crossing 0°), distances 0, 500, 1000, 2500 mm, CS = 0xCD0A.
const Bytes kWrappingPacket = {0xAA, 0x55, 0x00, 0x04, 0x41, 0xB3, 0x81, 0x00, 0x0A,
                               0xCD, 0x00, 0x00, 0xD0, 0x07, 0xA0, 0x0F, 0x10, 0x27};
// The vendor's zero packet: one sample at 348.640625°, no return.
const Bytes kVendorZeroPacket = {0xAA, 0x55, 0x01, 0x01, 0x53, 0xAE, 0x53, 0xAE, 0xAB, 0x54, 0x00, 0x00};

x2::X2Packet packetFrom(const Bytes& bytes) {
  x2::X2Packet packet;
  packet.header = *x2::parsePacketHeader(bytes.data());
  for (std::size_t i = 0; i < packet.header.sampleCount; ++i) {
    packet.samples[i] = static_cast<std::uint16_t>(bytes[10 + 2 * i] | (bytes[11 + 2 * i] << 8));
  }
  return packet;
}

TEST(X2Packet, HeaderFieldsOfTheWorkedExamples) {
  const auto data = x2::parsePacketHeader(kWrappingPacket.data());
  ASSERT_TRUE(data);
  EXPECT_FALSE(data->startsRevolution());
  EXPECT_EQ(data->sampleCount, 4);
  EXPECT_EQ(data->firstAngleRaw, 0xB341);
  EXPECT_EQ(data->lastAngleRaw, 0x0081);
  EXPECT_EQ(data->checkCode, 0xCD0A);
  EXPECT_EQ(data->packetBytes(), 18u);

  const auto zero = x2::parsePacketHeader(kVendorZeroPacket.data());
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero->startsRevolution());
  EXPECT_EQ(zero->sampleCount, 1);
  EXPECT_EQ(zero->packetBytes(), 12u);
}

// Columns: what is changed in the wrapping packet's header (offset, new byte), accepted?
TEST(X2Packet, HeaderChecks) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
    bool accepted;
  };
  const Case cases[] = {
      {"unchanged", 0, 0xAA, true},
      {"first byte not AA", 0, 0xAB, false},
      {"second byte not 55", 1, 0x56, false},
      {"FSA check bit clear", 4, 0x40, false},
      {"LSA check bit clear", 6, 0x80, false},
      {"LSN 0", 3, 0, false},
      {"LSN 1", 3, 1, true},
      {"LSN 80", 3, 80, true},
      {"LSN 81", 3, 81, false},
      {"LSN 200", 3, 200, false},
      {"CT reserved bits set", 2, 0xFE, true},
  };
  for (const Case& c : cases) {
    Bytes bytes = kWrappingPacket;
    bytes[c.offset] = c.value;
    EXPECT_EQ(x2::parsePacketHeader(bytes.data()).has_value(), c.accepted) << c.name;
  }
}

TEST(X2Packet, CheckCode) {
  EXPECT_EQ(x2::computeCheckCode(kWrappingPacket.data(), 4), 0xCD0A);
  EXPECT_EQ(x2::computeCheckCode(kVendorZeroPacket.data(), 1), 0x54AB);
  Bytes flipped = kWrappingPacket;
  flipped[12] = 0xD1;  // one bit of sample 2
  EXPECT_EQ(x2::computeCheckCode(flipped.data(), 4), 0xCD0B);
  Bytes otherCs = kWrappingPacket;
  otherCs[8] = 0x00;  // the CS word itself is not part of the sum
  EXPECT_EQ(x2::computeCheckCode(otherCs.data(), 4), 0xCD0A);
}

TEST(X2Packet, FirstLevelAngleAndDistanceAreExact) {
  EXPECT_EQ(x2::rawAngleDegrees(0x6FE5), 223.78125);
  EXPECT_EQ(x2::rawAngleDegrees(0x79BD), 243.46875);
  EXPECT_EQ(x2::rawAngleDegrees(0xB341), 358.5);
  EXPECT_EQ(x2::rawAngleDegrees(0x0081), 1.0);
  EXPECT_EQ(x2::rawAngleDegrees(0xAE53), 348.640625);
  EXPECT_EQ(x2::rawDistanceMm(0x6FE5), 7161.25);
  EXPECT_EQ(x2::rawDistanceMm(0xFFFF), 16383.75);
  EXPECT_EQ(x2::rawDistanceMm(0), 0.0);
}

// Columns: distance (mm), correction (degrees, the reference's 3 decimals, tolerance 5e-4).
TEST(X2Packet, SecondLevelCorrection) {
  const struct {
    double distance;
    double correction;
  } cases[] = {{50, 16.469}, {100, 4.439}, {155.3, 0.0}, {500, -5.527},
               {1000, -6.762}, {2500, -7.500}, {8000, -7.837}, {0, 0.0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(x2::angleCorrectionDegrees(c.distance), c.correction, 5e-4) << c.distance << " mm";
  }
  EXPECT_NEAR(x2::angleCorrectionDegrees(1e9), -7.991, 5e-4);
}

TEST(X2Packet, WrapDegrees) {
  EXPECT_EQ(x2::wrapDegrees(0.0), 0.0);
  EXPECT_EQ(x2::wrapDegrees(360.0), 0.0);
  EXPECT_EQ(x2::wrapDegrees(361.5), 1.5);
  EXPECT_EQ(x2::wrapDegrees(-1.5), 358.5);
  EXPECT_EQ(x2::wrapDegrees(-1e-300), 0.0);  // must not become 360
  EXPECT_LT(x2::wrapDegrees(-1e-14), 360.0);
}

// Columns: angle (degrees, after correction) and distance (mm) per sample of the wrapping packet:
// angles continue through 0° without a 360° jump, and the invalid first sample keeps its
// uncorrected angle. Tolerance 1e-4° (the reference's 4 decimals).
TEST(X2Packet, PointsOfThePacketCrossingZero) {
  const x2::X2Packet packet = packetFrom(kWrappingPacket);
  x2::DevicePoint points[4];
  x2::decodePoints(packet, points);
  const x2::DevicePoint expected[] = {{358.5, 0}, {353.8058, 500}, {353.4045, 1000}, {353.4999, 2500}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(points[i].angle, expected[i].angle, 1e-4) << "sample " << i + 1;
    EXPECT_EQ(points[i].distance, expected[i].distance) << "sample " << i + 1;
  }
}

TEST(X2Packet, ZeroPacketHasOnePointAtItsAngle) {
  const x2::X2Packet packet = packetFrom(kVendorZeroPacket);
  x2::DevicePoint point;
  x2::decodePoints(packet, &point);
  EXPECT_EQ(point.angle, 348.640625);
  EXPECT_EQ(point.distance, 0.0);
}

TEST(X2Packet, InterpolationWithoutWrapAndCorrectedWrapPastZero) {
  // 3 samples from 10° to 11°: 1000 mm, no return, 1000 mm.
  x2::X2Packet packet;
  packet.header.sampleCount = 3;
  packet.header.firstAngleRaw = (10 * 64) << 1 | 1;
  packet.header.lastAngleRaw = (11 * 64) << 1 | 1;
  packet.samples = {4000, 0, 4000};
  x2::DevicePoint points[3];
  x2::decodePoints(packet, points);
  EXPECT_NEAR(points[0].angle, 10.0 - 6.7622, 1e-4);
  EXPECT_EQ(points[1].angle, 10.5);
  EXPECT_NEAR(points[2].angle, 11.0 - 6.7622, 1e-4);
  // A correction that carries an angle below 0° wraps to just under 360°.
  packet.header.firstAngleRaw = packet.header.lastAngleRaw = (1 * 64) << 1 | 1;
  packet.header.sampleCount = 1;
  x2::decodePoints(packet, points);
  EXPECT_NEAR(points[0].angle, 360.0 + 1.0 - 6.7622, 1e-4);
}

}  // namespace
