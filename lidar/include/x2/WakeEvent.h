#pragma once
// A wake-up that one thread signals and another waits on, alone or together with a serial port
// read (SerialPort::read). Once signalled it stays signalled until closed. An eventfd on Linux,
// a manual-reset event object on Windows.

#include <chrono>
#include <cstdint>
#include <string>

namespace x2 {

class WakeEvent {
 public:
  WakeEvent() = default;
  ~WakeEvent();  // close()
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  /// Creates the event, not signalled. False, with the system's text in `error`, on failure.
  bool create(std::string& error);
  void close();

  /// Any thread, any number of times.
  void signal();
  /// Waits up to `timeout` for signal(); true when it came.
  bool waitFor(std::chrono::milliseconds timeout) const;

  /// The descriptor (Linux) or handle (Windows) that SerialPort::read waits on.
  std::intptr_t native() const { return native_; }

 private:
  std::intptr_t native_ = -1;  // -1: none (INVALID_HANDLE_VALUE on Windows)
};

}  // namespace x2
