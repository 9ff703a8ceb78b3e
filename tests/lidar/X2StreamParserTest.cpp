// The stream parser on the fault cases of the X2 protocol reference. Every row is delivered in
// one piece, byte by byte and in random chunks; the decoded frames must be the same each time.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "x2/X2StreamParser.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Data packet, FSA 0xB341 (the reference's worked example).
const Bytes W = {0xAA, 0x55, 0x00, 0x04, 0x41, 0xB3, 0x81, 0x00, 0x0A,
                 0xCD, 0x00, 0x00, 0xD0, 0x07, 0xA0, 0x0F, 0x10, 0x27};
// Zero packet, FSA 0xAE53 (the vendor's example).
const Bytes Z = {0xAA, 0x55, 0x01, 0x01, 0x53, 0xAE, 0x53, 0xAE, 0xAB, 0x54, 0x00, 0x00};
// Power-on messages: start scan, then device information (model 4, firmware, hardware, serial).
const Bytes START = {0xA5, 0x5A, 0x05, 0x00, 0x00, 0x40, 0x81};
const Bytes INFO = {0xA5, 0x5A, 0x14, 0x00, 0x00, 0x00, 0x04, 0x04, 0x01, 0x02, 0x01, 0x00, 0x01, 0x02,
                    0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05};

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes with(Bytes bytes, std::size_t offset, std::uint8_t value) {
  bytes[offset] = value;
  return bytes;
}

Bytes prefix(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

// Frames as text: "P" + FSA in hex for a scan packet, "S" start message, "I" device info.
struct Result {
  std::vector<std::string> frames;
  std::uint64_t checkCodeErrors = 0;
};

Result parseInChunks(const Bytes& stream, const std::vector<std::size_t>& chunkSizes) {
  x2::X2StreamParser parser;
  Result result;
  std::size_t offset = 0;
  for (std::size_t i = 0; offset < stream.size(); ++i) {
    const std::size_t size = std::min(chunkSizes[i % chunkSizes.size()], stream.size() - offset);
    parser.push(stream.data() + offset, size);
    offset += size;
    for (x2::X2Frame frame = parser.next(); frame != x2::X2Frame::NeedMoreBytes; frame = parser.next()) {
      if (frame == x2::X2Frame::ScanPacket) {
        char text[8];
        std::snprintf(text, sizeof text, "P%04X", parser.packet().header.firstAngleRaw);
        result.frames.push_back(text);
      } else {
        result.frames.push_back(frame == x2::X2Frame::StartScanMessage ? "S" : "I");
      }
    }
  }
  result.checkCodeErrors = parser.counters().checkCodeErrors;
  return result;
}

struct Case {
  std::string name;
  Bytes stream;
  std::vector<std::string> frames;
  int checkCodeErrors;  // −1: not asserted
};

std::vector<Case> cases() {
  std::vector<Case> rows = {
      {"clean stream", join({Z, W, W}), {"PAE53", "PB341", "PB341"}, 0},
      {"garbage between packets: random bytes, lone AA, AA 55 + junk, stray A5 5A",
       join({{0x13, 0xAA, 0x00}, W, {0xAA, 0x55, 0x12, 0x34}, Z, {0xA5, 0x5A, 0x99}, {0xAA}, W}),
       {"PB341", "PAE53", "PB341"}, 0},
      {"bad check code: sample bit flipped", join({with(W, 12, 0xD1), Z}), {"PAE53"}, 1},
      {"bad check code: CS byte changed", join({Z, with(W, 9, 0xCC), W}), {"PAE53", "PB341"}, 1},
      {"FSA check bit clear", join({with(W, 4, 0x40), W}), {"PB341"}, 0},
      {"LSA check bit clear", join({with(W, 6, 0x80), W}), {"PB341"}, 0},
      {"LSN 0", join({with(W, 3, 0), Z}), {"PAE53"}, 0},
      {"LSN 200", join({with(W, 3, 200), Z}), {"PAE53"}, 0},
      {"power-on messages before and in the stream",
       join({START, INFO, Z, W, START, INFO, W}), {"S", "I", "PAE53", "PB341", "S", "I", "PB341"}, 0},
      {"message header with an absurd length is garbage",
       join({{0xA5, 0x5A, 0xFF, 0xFF, 0x00, 0x00, 0x04}, W}), {"PB341"}, 0},
  };
  // A packet cut after k bytes, then valid packets: the cut one is rejected and the next ones
  // are still decoded (the parser resynchronises one byte after a false header).
  for (std::size_t k = 1; k < W.size(); ++k) {
    rows.push_back({"packet cut after " + std::to_string(k) + " bytes", join({prefix(W, k), Z, W}),
                    {"PAE53", "PB341"}, -1});
  }
  return rows;
}

TEST(X2StreamParser, FaultCasesInAnyChunking) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> chunk(1, 23);
  std::vector<std::size_t> randomSizes(64);
  for (std::size_t& size : randomSizes) size = chunk(random);
  for (const Case& c : cases()) {
    const Result whole = parseInChunks(c.stream, {c.stream.size()});
    EXPECT_EQ(whole.frames, c.frames) << c.name;
    if (c.checkCodeErrors >= 0) {
      EXPECT_EQ(whole.checkCodeErrors, static_cast<std::uint64_t>(c.checkCodeErrors)) << c.name;
    }
    EXPECT_EQ(parseInChunks(c.stream, {1}).frames, c.frames) << c.name << ", byte by byte";
    EXPECT_EQ(parseInChunks(c.stream, randomSizes).frames, c.frames) << c.name << ", random chunks";
  }
}

TEST(X2StreamParser, CountsSkippedBytesAndDecodedSamples) {
  x2::X2StreamParser parser;
  const Bytes stream = join({{1, 2, 3}, W});
  parser.push(stream.data(), stream.size());
  ASSERT_EQ(parser.next(), x2::X2Frame::ScanPacket);
  EXPECT_EQ(parser.packet().header.sampleCount, 4);
  const std::uint16_t samples[] = {0x0000, 0x07D0, 0x0FA0, 0x2710};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(parser.packet().samples[i], samples[i]);
  EXPECT_EQ(parser.next(), x2::X2Frame::NeedMoreBytes);
  EXPECT_EQ(parser.counters().skippedBytes, 3u);
  EXPECT_EQ(parser.counters().packets, 1u);
  parser.reset();
  EXPECT_EQ(parser.counters().packets, 0u);
}

}  // namespace
