// Revolution assembly: which packets make a published revolution, and the memory bounds.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "x2/RevolutionAssembler.h"

namespace {

using Clock = x2::RevolutionAssembler::Clock;

// Every sample shares one angle word: the angle times 64, shifted left, with the low check bit
// set, so 10.0° gives 640 << 1 | 1 = 1281. A typeCode of 0x01 marks a zero packet.
x2::X2Packet makePacket(bool zero, std::size_t samples, double angle, std::uint16_t rawDistance) {
  x2::X2Packet packet;
  packet.header.typeCode = zero ? 0x01 : 0x00;
  packet.header.sampleCount = static_cast<std::uint8_t>(samples);
  packet.header.firstAngleRaw = packet.header.lastAngleRaw =
      static_cast<std::uint16_t>(static_cast<int>(angle * 64) << 1 | 1);
  packet.samples.fill(rawDistance);
  return packet;
}

// Events: Z zero packet (1 sample), D data packet (40 samples), R restart(), + 2.5 s pass.
struct Played {
  std::vector<std::size_t> published;  // point counts of the published revolutions
  // Revolutions the assembler reports as dropped, read once after all events.
  std::uint64_t dropped;
};

// The clock starts at its epoch and moves only on '+'. Each packet lies at 10° with distance 0,
// and each revolution addPacket announces is taken at once.
Played play(const std::string& events) {
  x2::RevolutionAssembler assembler;
  Clock::time_point now{};
  Played run{{}, 0};
  std::vector<x2::DevicePoint> revolution;
  for (char event : events) {
    if (event == '+') {
      now += std::chrono::milliseconds(2500);
    } else if (event == 'R') {
      assembler.restart();
    } else if (assembler.addPacket(makePacket(event == 'Z', event == 'Z' ? 1 : 40, 10.0, 0), now)) {
      assembler.takeRevolution(revolution);
      run.published.push_back(revolution.size());
    }
  }
  run.dropped = assembler.droppedRevolutions();
  return run;
}

// Columns: name, events, published point counts, dropped revolutions.
TEST(RevolutionAssembler, WhatIsPublished) {
  // The trailing "ZDZ" shows recovery: the second Z starts afresh after the drop, and the next Z
  // publishes 1 + 40 = 41 points.
  const std::string tooLong = "Z" + std::string(38, 'D') + "ZDZ";  // 1 + 38·40 > 1500 points
  const struct {
    const char* name;
    std::string events;
    std::vector<std::size_t> published;
    std::uint64_t dropped;
  } cases[] = {
      {"nothing before the first zero packet", "DDZDDZD", {81}, 0},
      {"each zero packet closes one revolution", "ZDZDDZ", {41, 81}, 0},
      {"data packets only", std::string(100, 'D'), {}, 0},
      {"point bound drops the revolution", tooLong, {41}, 1},
      {"time bound hit by a data packet", "ZD+DZDZ", {41}, 1},
      {"time bound hit by the zero packet", "ZD+ZDZ", {41}, 1},
      {"restart drops the open revolution", "ZDRDZDZ", {41}, 0},
  };
  for (const auto& c : cases) {
    const Played run = play(c.events);
    EXPECT_EQ(run.published, c.published) << c.name;
    EXPECT_EQ(run.dropped, c.dropped) << c.name;
  }
}

// The first zero packet's sample at 348.5° opens the revolution, and the two 100° samples follow
// it. The closing zero packet's sample is left out, which keeps the count at 3.
TEST(RevolutionAssembler, ZeroPacketSampleOpensTheNextRevolution) {
  x2::RevolutionAssembler assembler;
  const Clock::time_point now{};
  assembler.addPacket(makePacket(true, 1, 348.5, 0), now);
  assembler.addPacket(makePacket(false, 2, 100.0, 0), now);
  ASSERT_TRUE(assembler.addPacket(makePacket(true, 1, 348.5, 0), now));
  std::vector<x2::DevicePoint> revolution;
  assembler.takeRevolution(revolution);
  ASSERT_EQ(revolution.size(), 3u);
  EXPECT_EQ(revolution[0].angle, 348.5);
  EXPECT_EQ(revolution[1].angle, 100.0);
  EXPECT_EQ(revolution[2].angle, 100.0);
}

}  // namespace
