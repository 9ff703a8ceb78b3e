#pragma once
// Driver of a YDLIDAR X2 scanner on a serial port.
//
// Life cycle: setlidaropt … → initialize() (opens the port) → turnOn() (starts the acquisition
// thread and waits for a first revolution) → doProcessSimple() per revolution → turnOff()
// (stops the thread) → disconnecting() (closes the port; the destructor does it too).
//
// Threads: every member is called from one thread, except turnOff(), which may also be called
// from another thread to end a doProcessSimple() that is waiting, also while the caller turns
// off or disconnects at the same moment. Between turnOn() and turnOff() the driver runs one
// acquisition thread of its own.
//
// The X2 only transmits: nothing is ever written to the port, and the scanner cannot be
// identified beyond the data it sends.

#include <functional>
#include <memory>

#include "LaserScan.h"

/// Option codes of CYdLidar::setlidaropt. Codes below 10 take text (any size, the first `size`
/// bytes up to a 0 byte), codes 10–29 a 4-byte value, codes from 30 on a 1-byte bool.
enum LidarOption : int {
  kLidarSerialPort = 0,           ///< text: device path, e.g. "/dev/ttyUSB0"
  kLidarIgnoredSectors = 1,       ///< text: "from,to,from,to…" degrees, output frame
  kLidarBaudRate = 10,            ///< int32: bits/s (default 115200)
  kLidarType = 11,                ///< int32: accepted, no effect (the X2 is a triangulation scanner)
  kLidarDeviceType = 12,          ///< int32: accepted, no effect (always a serial port)
  kLidarSampleRate = 13,          ///< int32: accepted, no effect (the X2 measures 3000/s)
  kLidarAbnormalCheckCount = 14,  ///< int32: attempts of turnOn() (attempt k waits k s; default 4)
  kLidarIntensityBits = 15,       ///< int32: accepted, no effect (the X2 sends no intensity)
  kLidarMaxRange = 20,            ///< float: metres (default 8.0)
  kLidarMinRange = 21,            ///< float: metres (default 0.10)
  kLidarMaxAngle = 22,            ///< float: degrees, output frame (default 180)
  kLidarMinAngle = 23,            ///< float: degrees, output frame (default −180)
  kLidarScanFrequency = 24,       ///< float: accepted, no effect (the motor input sets the speed)
  kLidarFixedResolution = 30,     ///< bool: resample each revolution onto a fixed grid (default off)
  kLidarReversion = 31,           ///< bool: add 180° (default off)
  kLidarInversion = 32,           ///< bool: counter-clockwise angles (default off)
  kLidarAutoReconnect = 33,       ///< bool: reopen the port after it went away (default on)
  kLidarSingleChannel = 34,       ///< bool: accepted, no effect (never written to anyway)
  kLidarIntensity = 35,           ///< bool: accepted, no effect (the X2 sends no intensity)
  kLidarMotorDtr = 36,            ///< bool: raise DTR from turnOn to turnOff (default on)
  kLidarHeartbeat = 37,           ///< bool: accepted, no effect (the X2 has none)
};

class CYdLidar {
 public:
  /// Longest wait of doProcessSimple() for a revolution, and its pause when not scanning.
  static constexpr int kScanWaitMs = 1000;
  /// Longest time between two calls of the stop check while turnOn() waits.
  static constexpr int kStopCheckMs = 50;

  CYdLidar();
  ~CYdLidar();  ///< disconnecting()
  CYdLidar(const CYdLidar&) = delete;
  CYdLidar& operator=(const CYdLidar&) = delete;

  /// Stores an option (codes and value types: LidarOption). False, with nothing changed, for an
  /// unknown code, a size that does not fit the code, a null value with a non-zero size, or
  /// an ignored-sector text that does not parse. Takes effect at the next initialize()/turnOn().
  bool setlidaropt(int code, const void* value, int size);

  /// Switches of other YDLIDAR models; they do not touch the X2's data and have no effect.
  void enableGlassNoise(bool enabled);
  void enableSunNoise(bool enabled);
  void setBottomPriority(bool enabled);

  /// A check that turnOn() calls, on the caller's thread, at least every kStopCheckMs while it
  /// waits for a first revolution: once it returns true, turnOn() gives up at once, so that a
  /// caller that is being stopped is not held for the attempts' seconds. None by default.
  void setStopCheck(std::function<bool()> stopRequested);

  /// Reports stream events (port lost and reopened, revolutions, rejected bytes) on standard
  /// error from the acquisition thread. Off by default.
  void setDebugOutput(bool enabled);

  /// Closes a previous connection, checks the options and opens the port raw, 8N1, at the
  /// baud rate. False on failure; DescribeError() then names the port and the cause.
  bool initialize();

  /// Raises DTR (when kLidarMotorDtr; failure tolerated), starts the acquisition thread and
  /// waits for a first complete revolution in up to kLidarAbnormalCheckCount attempts, attempt
  /// k waiting k seconds. With fixed resolution, the grid gets that revolution's point count
  /// rounded to the nearest 10, at most x2::kMaxFixedGridSize. False (thread stopped) when no
  /// revolution came or the stop check ended the wait. True at once when already on.
  bool turnOn();

  /// Waits at most kScanWaitMs for a revolution not delivered before and fills `scan.points`
  /// (cleared first). False on timeout, when turnOff() ends the wait, or, after a pause of
  /// kScanWaitMs, when the scanner is not turned on.
  bool doProcessSimple(LaserScan& scan);

  /// Stops the acquisition thread, lowers DTR and wakes a waiting doProcessSimple(). The port
  /// stays open. Always true.
  bool turnOff();

  /// turnOff(), then closes the port.
  void disconnecting();

  /// Text of the last failure, "<port>: <cause>"; empty when nothing failed. Valid until the
  /// next call of a non-const member.
  const char* DescribeError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
