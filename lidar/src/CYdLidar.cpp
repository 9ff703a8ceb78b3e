/*
 * Implements the CYdLidar interface over an Impl that holds the options, the serial port, a
 * revolution mailbox and the acquisition object. The calls run in order: setlidaropt() fills the
 * options, initialize() validates them and opens the port, turnOn() starts the acquisition on that
 * port and mailbox and waits for a first revolution, doProcessSimple() takes each next revolution
 * from the mailbox and shapes it into points, and turnOff() or disconnecting() undo these steps.
 * Each failure sets lastError, which DescribeError() returns.
 */
#include "CYdLidar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RevolutionMailbox.h"
#include "X2Acquisition.h"
#include "x2/ScanShaper.h"
#include "x2/SerialPort.h"

struct CYdLidar::Impl {
  // Options.
  std::string port;
  x2::ScanShape shape;
  int baud = 115200;
  int abnormalCheckCount = 4;
  bool fixedResolution = false;
  bool autoReconnect = true;
  bool motorDtr = true;
  bool debug = false;
  // Optional; when empty, waitFirstRevolution() waits in one piece without asking.
  std::function<bool()> stopRequested;

  // Connection and scanning.
  x2::SerialPort serial;
  x2::RevolutionMailbox mailbox;
  std::unique_ptr<x2::X2Acquisition> acquisition;
  // Serialises turnOff(): a thread ending a wait and the waiting caller may both turn off at
  // once, and the acquisition thread must be joined exactly once.
  std::mutex turningOff;
  // Filled by mailbox.waitNext() and reused for each revolution.
  std::vector<x2::DevicePoint> revolution;
  std::string lastError;

  // Waits for the first revolution until `deadline`, asking the stop check in between; Closed
  // when it asked to stop.
  x2::RevolutionMailbox::WaitResult waitFirstRevolution(x2::RevolutionMailbox::Clock::time_point deadline);
  bool setText(int code, const std::string& text);
  bool setNumber(int code, const void* value);
  bool setSwitch(int code, bool value);
  bool optionsValid();
  // Always false, so a caller can return its result directly; the port name prefixes the cause.
  bool fail(const std::string& cause) {
    lastError = port + ": " + cause;
    return false;
  }
};

x2::RevolutionMailbox::WaitResult CYdLidar::Impl::waitFirstRevolution(
    x2::RevolutionMailbox::Clock::time_point deadline) {
  using Mailbox = x2::RevolutionMailbox;
  // Otherwise the wait is cut into slices of kStopCheckMs, with the stop check asked before each
  // slice.
  if (!stopRequested) return mailbox.waitNext(revolution, deadline);
  while (true) {
    if (stopRequested()) return Mailbox::WaitResult::Closed;
    const Mailbox::Clock::time_point sliceEnd =
        std::min(deadline, Mailbox::Clock::now() + std::chrono::milliseconds(kStopCheckMs));
    const Mailbox::WaitResult result = mailbox.waitNext(revolution, sliceEnd);
    // std::min returns deadline itself once it is the earlier, so the exact comparison marks the
    // final slice.
    if (result != Mailbox::WaitResult::Timeout || sliceEnd == deadline) return result;
  }
}

bool CYdLidar::Impl::setText(int code, const std::string& text) {
  switch (code) {
    case kLidarSerialPort:
      port = text;
      return true;
    case kLidarIgnoredSectors: {
      std::optional<std::vector<x2::IgnoredSector>> sectors = x2::parseIgnoredSectors(text);
      if (!sectors) return false;
      shape.ignoredSectors = std::move(*sectors);
      return true;
    }
    default:
      return false;
  }
}

// The four bytes are read both as an integer and as a float; the code decides which one is kept.
// The size of 4 is checked by the caller.
bool CYdLidar::Impl::setNumber(int code, const void* value) {
  std::int32_t integer = 0;
  float real = 0;
  std::memcpy(&integer, value, sizeof integer);
  std::memcpy(&real, value, sizeof real);
  switch (code) {
    case kLidarBaudRate: baud = integer; return true;
    case kLidarAbnormalCheckCount: abnormalCheckCount = integer; return true;
    case kLidarType:
    case kLidarDeviceType:
    case kLidarSampleRate:
    case kLidarIntensityBits:
    // Accepted and ignored, so configurations that set them still succeed.
    case kLidarScanFrequency: return true;
    case kLidarMaxRange: shape.maxRange = real; return true;
    case kLidarMinRange: shape.minRange = real; return true;
    case kLidarMaxAngle: shape.maxAngle = real; return true;
    case kLidarMinAngle: shape.minAngle = real; return true;
    default: return false;
  }
}

bool CYdLidar::Impl::setSwitch(int code, bool value) {
  switch (code) {
    case kLidarFixedResolution: fixedResolution = value; return true;
    case kLidarReversion: shape.reversion = value; return true;
    case kLidarInversion: shape.inversion = value; return true;
    case kLidarAutoReconnect: autoReconnect = value; return true;
    case kLidarMotorDtr: motorDtr = value; return true;
    case kLidarSingleChannel:
    case kLidarIntensity:
    // Accepted and ignored.
    case kLidarHeartbeat: return true;
    default: return false;
  }
}

bool CYdLidar::Impl::optionsValid() {
  const bool anglesValid = std::isfinite(shape.minAngle) && std::isfinite(shape.maxAngle) &&
                           shape.minAngle < shape.maxAngle &&
                           shape.maxAngle - shape.minAngle <= 360.0f;
  if (!anglesValid) {
    return fail("invalid angle window [" + std::to_string(shape.minAngle) + ", " +
                std::to_string(shape.maxAngle) + "] degrees");
  }
  const bool rangesValid = std::isfinite(shape.minRange) && std::isfinite(shape.maxRange) &&
                           shape.minRange >= 0.0f && shape.minRange < shape.maxRange;
  if (!rangesValid) {
    return fail("invalid range limits [" + std::to_string(shape.minRange) + ", " +
                std::to_string(shape.maxRange) + "] metres");
  }
  return true;
}

CYdLidar::CYdLidar() : impl_(std::make_unique<Impl>()) {}

CYdLidar::~CYdLidar() { disconnecting(); }

bool CYdLidar::setlidaropt(int code, const void* value, int size) {
  if (size < 0 || (value == nullptr && size > 0)) return false;
  if (code < 0) return false;
  // Codes below 10 are text, 10–29 four-byte numbers and 30 and up one-byte switches; size must
  // match the kind.
  if (code < 10) {
    const char* text = static_cast<const char*>(value);
    // strnlen reads at most size bytes, so text need not be NUL-terminated; size 0 gives an empty
    // string.
    return impl_->setText(code, size > 0 ? std::string(text, strnlen(text, size)) : std::string());
  }
  if (code < 30) return size == 4 && impl_->setNumber(code, value);
  return size == 1 && impl_->setSwitch(code, *static_cast<const std::uint8_t*>(value) != 0);
}

// Accepted for compatibility; these settings have no effect.
void CYdLidar::enableGlassNoise(bool) {}
void CYdLidar::enableSunNoise(bool) {}
void CYdLidar::setBottomPriority(bool) {}

void CYdLidar::setStopCheck(std::function<bool()> stopRequested) {
  impl_->stopRequested = std::move(stopRequested);
}

void CYdLidar::setDebugOutput(bool enabled) { impl_->debug = enabled; }

bool CYdLidar::initialize() {
  // Called again, initialize() first stops scanning and closes the port, then reopens with the
  // current options.
  disconnecting();
  impl_->lastError.clear();
  if (impl_->port.empty()) {
    impl_->lastError = "no serial port set";
    return false;
  }
  if (!impl_->optionsValid()) return false;
  if (!impl_->serial.open(impl_->port, impl_->baud)) return impl_->fail(impl_->serial.error());
  return true;
}

bool CYdLidar::turnOn() {
  Impl& impl = *impl_;
  // Already scanning: returns true without waiting for data.
  if (impl.acquisition) return true;
  if (!impl.serial.isOpen()) return impl.fail("the serial port is not open");
  // Opened before the acquisition starts; doProcessSimple() reads isOpen() to tell whether
  // scanning is on.
  impl.mailbox.open();
  impl.acquisition = std::make_unique<x2::X2Acquisition>(
      impl.serial, impl.mailbox,
      x2::AcquisitionSettings{impl.port, impl.baud, impl.motorDtr, impl.autoReconnect, impl.debug});
  std::string error;
  if (!impl.acquisition->start(error)) {
    turnOff();
    return impl.fail("cannot start the acquisition thread (" + error + ")");
  }
  // Attempt k waits k seconds, so 4 attempts wait up to 1 + 2 + 3 + 4 = 10 s; a count of 0 or
  // below still gives one attempt.
  const int attempts = impl.abnormalCheckCount > 0 ? impl.abnormalCheckCount : 1;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    const auto deadline = x2::RevolutionMailbox::Clock::now() + std::chrono::seconds(attempt);
    const x2::RevolutionMailbox::WaitResult result = impl.waitFirstRevolution(deadline);
    if (result == x2::RevolutionMailbox::WaitResult::Closed) {
      turnOff();
      return impl.fail("stopped while waiting for the first scan");
    }
    if (result == x2::RevolutionMailbox::WaitResult::Revolution) {
      // Reset before shaping, so the first revolution is shaped without an earlier grid and its
      // point count sets the new one.
      impl.shape.fixedPoints = 0;
      if (impl.fixedResolution) {
        std::vector<LaserPoint> points;
        x2::shapeRevolution(impl.revolution, impl.shape, points);
        impl.shape.fixedPoints = x2::fixedGridSize(points.size());
      }
      impl.lastError.clear();
      return true;
    }
  }
  turnOff();
  // Sum of 1 … attempts, matching the per-attempt waits: 4 gives 10.
  const int waitedSeconds = attempts * (attempts + 1) / 2;
  return impl.fail("no scan data received (" + std::to_string(attempts) + " attempts, " +
                   std::to_string(waitedSeconds) + " s)");
}

bool CYdLidar::doProcessSimple(LaserScan& scan) {
  Impl& impl = *impl_;
  scan.points.clear();
  // Taken once, so both the pause and the wait are measured from the call.
  const auto now = x2::RevolutionMailbox::Clock::now();
  if (!impl.mailbox.isOpen()) {
    // Not scanning: pause, so that a caller retrying in a loop does not spin. Looked at again
    // after the sleep: a steady-clock sleep may end a little early where the system sleeps on
    // another clock (Windows).
    const auto pauseEnd = now + std::chrono::milliseconds(kScanWaitMs);
    while (x2::RevolutionMailbox::Clock::now() < pauseEnd) std::this_thread::sleep_until(pauseEnd);
    return impl.fail("the scanner is not turned on");
  }
  switch (impl.mailbox.waitNext(impl.revolution, now + std::chrono::milliseconds(kScanWaitMs))) {
    case x2::RevolutionMailbox::WaitResult::Revolution:
      x2::shapeRevolution(impl.revolution, impl.shape, scan.points);
      return true;
    case x2::RevolutionMailbox::WaitResult::Timeout:
      return impl.fail("no complete revolution within " + std::to_string(kScanWaitMs) + " ms");
    case x2::RevolutionMailbox::WaitResult::Closed:
      return impl.fail("scanning was turned off");
  }
  // Reached only for a value outside the enum; lastError is left as it was.
  return false;
}

// Idempotent: a second call finds the mailbox closed and no acquisition, and always returns true.
bool CYdLidar::turnOff() {
  std::lock_guard<std::mutex> lock(impl_->turningOff);
  impl_->mailbox.close();
  if (impl_->acquisition) impl_->acquisition->stop();
  impl_->acquisition.reset();
  return true;
}

void CYdLidar::disconnecting() {
  // Stops scanning before closing the port, because the acquisition was given the port.
  turnOff();
  impl_->serial.close();
}

// Valid until lastError changes on the next failing or clearing call.
const char* CYdLidar::DescribeError() const { return impl_->lastError.c_str(); }
