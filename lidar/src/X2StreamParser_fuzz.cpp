// libFuzzer target: arbitrary bytes through the whole decoding path (stream parser, revolution
// assembly, shaping with and without the fixed grid). The first input byte picks the chunk size
// in which the rest is delivered; every tenth chunk advances the clock past the time bound.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "x2/RevolutionAssembler.h"
#include "x2/ScanShaper.h"
#include "x2/X2StreamParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 64;
  ++data;
  --size;
  x2::X2StreamParser parser;
  x2::RevolutionAssembler assembler;
  x2::RevolutionAssembler::Clock::time_point now{};
  std::vector<x2::DevicePoint> revolution;
  std::vector<LaserPoint> points;
  x2::ScanShape plain;
  x2::ScanShape grid;
  grid.fixedPoints = 360;
  grid.ignoredSectors = {{-10, 10}};
  for (std::size_t offset = 0, index = 0; offset < size; offset += chunk, ++index) {
    if (index % 10 == 9) now += std::chrono::seconds(3);
    parser.push(data + offset, std::min(chunk, size - offset));
    for (auto frame = parser.next(); frame != x2::X2Frame::NeedMoreBytes; frame = parser.next()) {
      if (frame == x2::X2Frame::StartScanMessage) assembler.restart();
      if (frame == x2::X2Frame::ScanPacket && assembler.addPacket(parser.packet(), now)) {
        assembler.takeRevolution(revolution);
        x2::shapeRevolution(revolution, plain, points);
        x2::shapeRevolution(revolution, grid, points);
      }
    }
  }
  return 0;
}
