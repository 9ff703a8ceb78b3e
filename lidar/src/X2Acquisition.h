#pragma once
// The acquisition thread: reads the serial port, parses packets, assembles revolutions and
// publishes each complete one to a RevolutionMailbox. It reopens the port after a loss when
// asked to. It runs from start() to stop(); in between it alone uses the SerialPort.

#include <chrono>
#include <string>
#include <thread>

#include "RevolutionMailbox.h"
#include "x2/RevolutionAssembler.h"
#include "x2/SerialPort.h"
#include "x2/WakeEvent.h"
#include "x2/X2StreamParser.h"

namespace x2 {

struct AcquisitionSettings {
  std::string port;
  int baud = 115200;
  bool motorDtr = true;       ///< raise DTR while scanning (failure tolerated)
  bool autoReconnect = true;  ///< reopen the port after it went away
  bool debug = false;         ///< report stream events on standard error
};

class X2Acquisition {
 public:
  /// Pause between two attempts to reopen a lost port.
  static constexpr std::chrono::milliseconds kReconnectInterval{1000};

  /// `serial` must be open; it and `mailbox` must outlive this object.
  X2Acquisition(SerialPort& serial, RevolutionMailbox& mailbox, AcquisitionSettings settings);
  ~X2Acquisition();  // stop()
  X2Acquisition(const X2Acquisition&) = delete;
  X2Acquisition& operator=(const X2Acquisition&) = delete;

  /// Starts the thread. False (with the system's error text) when the wake-up event or the
  /// thread cannot be created.
  bool start(std::string& error);
  /// Wakes the thread, lowers DTR and joins. Any thread but the acquisition thread itself.
  void stop();

 private:
  void run();
  void readUntilLost();
  bool reopen();
  void raiseDtr();
  /// "ydlidar: <text>" on standard error: always (a lost port, a reconnection: once each), or
  /// with the debug setting only (every stream event).
  void notice(const char* format, ...) const __attribute__((format(gnu_printf, 2, 3)));
  void debugLog(const char* format, ...) const __attribute__((format(gnu_printf, 2, 3)));

  SerialPort& serial_;
  RevolutionMailbox& mailbox_;
  const AcquisitionSettings settings_;
  X2StreamParser parser_;
  RevolutionAssembler assembler_;
  std::vector<DevicePoint> revolution_;
  WakeEvent wake_;  // stop() signals it, which ends every wait of the thread
  std::thread thread_;
};

}  // namespace x2
