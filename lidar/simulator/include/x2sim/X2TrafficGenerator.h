#pragma once
// Byte-exact X2 traffic for a scene: the power-on messages, then per revolution a zero packet
// (CT = 1, one sample) and data packets of varying size, with the sample times of a scanner
// measuring `sampleRate` points per second.
//
// Angles are degrees in the device frame (clockwise), distances millimetres. Sample k of a
// revolution is measured at the raw angle zeroPacketAngle + k·360/P, P = round(sampleRate /
// f), f drawn per revolution uniformly from scanFrequency ± frequencyJitter. Its distance
// is the scene's distance along the bearing the driver will compute, raw angle + correction
// (solved by fixed-point iteration), so a driver that decodes correctly sees the scene.
//
// The encoder here is written independently of the driver's parser on purpose.
// Not synchronised; one thread per generator.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace x2sim {

/// Distance in millimetres seen along a device bearing in degrees; 0 = no return.
using X2Scene = std::function<double(double bearingDegrees)>;

/// The scanner in the middle of a rectangular room; walls parallel to the bearings 0° and 90°.
X2Scene rectangularRoom(double widthMm, double depthMm);

/// A spiral: 1000 mm at bearing 0°, growing 5 mm per degree, so that each range tells the
/// bearing it was measured at; no return between 90° and 100°.
double spiral(double bearingDegrees);

/// The device bearing in [0°, 360°) of a scan angle in radians as the driver delivers it.
double deviceBearingDegrees(double outputRadians);

struct X2SimulatorConfig {
  double scanFrequency = 6.0;      ///< Hz
  double frequencyJitter = 0.5;    ///< Hz
  double sampleRate = 3000.0;      ///< samples per second
  int minSamplesPerPacket = 30;    ///< data packets draw their size from [min, max]
  int maxSamplesPerPacket = 40;
  double zeroPacketAngle = 348.640625;  ///< degrees
  double minRange = 120.0;         ///< mm; nearer returns are sent as 0
  double maxRange = 8000.0;        ///< mm; farther returns are sent as 0
  std::uint32_t seed = 1;
};

class X2TrafficGenerator {
 public:
  X2TrafficGenerator(X2SimulatorConfig config, X2Scene scene);

  /// Start-scan message and device-information message, as sent once at power-on.
  static std::vector<std::uint8_t> powerOnMessages();

  /// Appends the next packet to `out` and returns the time of its last sample, seconds
  /// after the first zero packet.
  double appendNextPacket(std::vector<std::uint8_t>& out);

 private:
  void beginRevolution();
  std::uint16_t rawSample(double rawAngle) const;

  X2SimulatorConfig config_;
  X2Scene scene_;
  std::mt19937 random_;
  double revolutionStart_ = 0;  // seconds
  std::size_t revolutionSamples_ = 0;
  std::size_t nextSample_ = 0;  // index in the revolution of the next sample to send
};

}  // namespace x2sim
