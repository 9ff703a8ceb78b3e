/*
 * Encodes synthetic X2 traffic: appendNextPacket() walks through revolutions, beginRevolution()
 * draws each revolution's frequency and sample count, rawSample() solves each distance against the
 * correction, and appendPacket() writes the words and the XOR check code. One engine, seeded from
 * the config, serves the frequency and packet-size draws, so the seed fixes the whole stream.
 */
#include "x2sim/X2TrafficGenerator.h"

#include <algorithm>
#include <cmath>

namespace x2sim {
namespace {

constexpr double kPi = 3.141592653589793;

double wrap360(double degrees) {
  // Negative angles land in range too: −10 gives −10 + 360 = 350.
  const double wrapped = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
  return wrapped >= 360.0 ? 0.0 : wrapped;
}

// Angle the X2's second-level correction adds at a distance, degrees.
double correction(double distanceMm) {
  // Zero at 155.3 mm and negative beyond it: at 1000 mm about −6.76°.
  return std::atan(21.8 * (155.3 - distanceMm) / (155.3 * distanceMm)) * 180.0 / kPi;
}

// FSA/LSA word: angle × 64 in bits 15–1, check bit 0 set.
std::uint16_t rawAngle(double degrees) {
  // Rounded to 1/64°, and a value that rounds up to 360° folds to 0: 359.999° gives 23040, then 0.
  // The default zero packet angle 348.640625° gives 22313, so the word is 44627.
  const long sixtyFourths = std::lround(wrap360(degrees) * 64.0) % (360 * 64);
  return static_cast<std::uint16_t>((sixtyFourths << 1) | 1);
}

void appendWord(std::vector<std::uint8_t>& out, std::uint16_t word) {
  out.push_back(static_cast<std::uint8_t>(word & 0xFF));
  out.push_back(static_cast<std::uint8_t>(word >> 8));
}

void appendPacket(std::vector<std::uint8_t>& out, std::uint8_t typeCode, double firstAngle,
                  double lastAngle, const std::vector<std::uint16_t>& samples) {
  const std::uint16_t header = 0x55AA;
  const std::uint16_t typeAndCount =
      static_cast<std::uint16_t>(typeCode | (samples.size() << 8));
  const std::uint16_t first = rawAngle(firstAngle);
  const std::uint16_t last = rawAngle(lastAngle);
  std::uint16_t check = header ^ typeAndCount ^ first ^ last;
  for (std::uint16_t sample : samples) check ^= sample;
  appendWord(out, header);
  appendWord(out, typeAndCount);
  appendWord(out, first);
  appendWord(out, last);
  appendWord(out, check);
  for (std::uint16_t sample : samples) appendWord(out, sample);
}

}  // namespace

X2Scene rectangularRoom(double widthMm, double depthMm) {
  return [halfWidth = widthMm / 2, halfDepth = depthMm / 2](double bearing) {
    const double c = std::abs(std::cos(bearing * kPi / 180.0));
    const double s = std::abs(std::sin(bearing * kPi / 180.0));
    // Nearer wall along the bearing: in a 4000 × 3000 mm room, 0° gives 2000 and 45° gives
    // min(2828, 2121) = 2121.
    return std::min(c > 0 ? halfWidth / c : HUGE_VAL, s > 0 ? halfDepth / s : HUGE_VAL);
  };
}

double spiral(double bearingDegrees) {
  if (bearingDegrees >= 90 && bearingDegrees <= 100) return 0;
  return 1000 + 5 * bearingDegrees;
}

double deviceBearingDegrees(double outputRadians) {
  const double degrees = outputRadians * 180 / kPi;
  return degrees < 0 ? degrees + 360 : degrees;
}

X2TrafficGenerator::X2TrafficGenerator(X2SimulatorConfig config, X2Scene scene)
    : config_(config), scene_(std::move(scene)), random_(config.seed) {}

std::vector<std::uint8_t> X2TrafficGenerator::powerOnMessages() {
  std::vector<std::uint8_t> bytes = {0xA5, 0x5A, 0x05, 0x00, 0x00, 0x40, 0x81,   // start scan
                                     0xA5, 0x5A, 0x14, 0x00, 0x00, 0x00, 0x04,   // device info
                                     0x04, 0x01, 0x02, 0x01};  // model, firmware 1.2, hardware 1
  for (std::uint8_t digit = 0; digit < 16; ++digit) bytes.push_back(digit % 10);  // serial number
  return bytes;
}

void X2TrafficGenerator::beginRevolution() {
  // The next revolution starts where the previous one's samples end; on the first call
  // revolutionSamples_ is 0, so it starts at 0.
  revolutionStart_ += static_cast<double>(revolutionSamples_) / config_.sampleRate;
  std::uniform_real_distribution<double> jitter(-config_.frequencyJitter, config_.frequencyJitter);
  // No draw when the jitter is zero, so the frequency is exactly scanFrequency.
  const double frequency = config_.scanFrequency + (config_.frequencyJitter > 0 ? jitter(random_) : 0);
  // 3000 samples/s at 6 Hz gives P = 500, at 5.5 Hz 545.
  revolutionSamples_ = static_cast<std::size_t>(std::lround(config_.sampleRate / frequency));
  nextSample_ = 0;
}

std::uint16_t X2TrafficGenerator::rawSample(double rawAngleDegrees) const {
  // Start from the correction at a typical 1 m; a few steps settle, as it varies slowly.
  double bearing = rawAngleDegrees + correction(1000.0);
  double distance = 0;
  // Each pass looks up the scene at the raw angle plus the correction for the last distance found.
  for (int iteration = 0; iteration < 6; ++iteration) {
    distance = scene_(wrap360(bearing));
    // Also catches NaN; no return is sent as 0.
    if (!(distance > 0)) return 0;
    bearing = rawAngleDegrees + correction(distance);
  }
  if (!(distance >= config_.minRange && distance <= config_.maxRange)) return 0;
  // Quarter millimetres: 2121.32 mm gives 8485.
  return static_cast<std::uint16_t>(std::lround(distance * 4.0));
}

double X2TrafficGenerator::appendNextPacket(std::vector<std::uint8_t>& out) {
  // True on the first call too (both zero), which starts the first revolution.
  if (nextSample_ >= revolutionSamples_) beginRevolution();
  const double step = 360.0 / static_cast<double>(revolutionSamples_);
  std::size_t count = 1;  // the zero packet carries one sample
  if (nextSample_ > 0) {
    std::uniform_int_distribution<int> size(config_.minSamplesPerPacket, config_.maxSamplesPerPacket);
    // Clipped to the samples left, so a revolution's last packet may be smaller than
    // minSamplesPerPacket.
    count = std::min<std::size_t>(static_cast<std::size_t>(size(random_)),
                                  revolutionSamples_ - nextSample_);
  }
  std::vector<std::uint16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = rawSample(config_.zeroPacketAngle + static_cast<double>(nextSample_ + i) * step);
  }
  const double firstAngle = config_.zeroPacketAngle + static_cast<double>(nextSample_) * step;
  // Left unwrapped; rawAngle() wraps, so a packet crossing 360° has an LSA below its FSA.
  const double lastAngle = firstAngle + static_cast<double>(count - 1) * step;
  appendPacket(out, nextSample_ == 0 ? 0x01 : 0x00, firstAngle, lastAngle, samples);
  nextSample_ += count;
  // With 500 samples, the zero packet returns revolutionStart_, and a following 35-sample packet
  // returns revolutionStart_ + 35/3000 s.
  return revolutionStart_ + static_cast<double>(nextSample_ - 1) / config_.sampleRate;
}

}  // namespace x2sim
