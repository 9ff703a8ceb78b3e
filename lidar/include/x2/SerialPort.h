#pragma once
// A serial port opened raw for a scanner that only transmits.
//
// Opened with 8 data bits, no parity, 1 stop bit, no flow control, raw mode, and the input
// queue flushed: a tty on Linux (O_NOCTTY), a COM port on Windows ("COM3", or "\\.\COM3").
// The driver never writes to the port. One thread at a time may use an object; it is not
// synchronised.

#include <cstddef>
#include <cstdint>
#include <string>

#include "x2/WakeEvent.h"

namespace x2 {

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  /// Opens and configures `path` at `baud` (bits/s; on Linux one of the standard POSIX rates).
  /// False, with error() describing the cause, when it cannot be opened, is no tty, or the
  /// rate is not supported. A port already open is closed first.
  bool open(const std::string& path, int baud);
  void close();
  bool isOpen() const { return port_ != -1; }

  /// Raises or lowers DTR. False, with error(), where the line does not exist (e.g. a
  /// pseudo-terminal).
  bool setDtr(bool raised);

  enum class ReadStatus {
    Data,         ///< `received` bytes (possibly 0) were read
    Interrupted,  ///< `wake` was signalled; nothing was read
    Lost,         ///< the port hung up or failed; close it
  };

  /// Waits without a time limit until bytes arrive, the port fails, or `wake` is signalled,
  /// then reads at most `capacity` bytes.
  ReadStatus read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                  const WakeEvent& wake);

  /// Cause of the last failure, e.g. "cannot open the serial port (No such file or directory)";
  /// the cause in brackets is the system's own text (strerror, FormatMessageW).
  const std::string& error() const { return error_; }

 private:
  // Sets error() to `cause` with the system's text of `errorCode` (none for 0), closes the
  // port and returns false.
  bool fail(const std::string& cause, unsigned long errorCode);

  std::intptr_t port_ = -1;  // file descriptor, or HANDLE (-1 is INVALID_HANDLE_VALUE)
  std::string error_;
};

}  // namespace x2
