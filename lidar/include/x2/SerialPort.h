#pragma once
// A serial port (tty) opened raw for a scanner that only transmits.
//
// Opened with O_NOCTTY, 8 data bits, no parity, 1 stop bit, no flow control, raw mode, and the
// input queue flushed. The driver never writes to the port. One thread at a time may use an
// object; it is not synchronised.

#include <cstddef>
#include <cstdint>
#include <string>

namespace x2 {

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  /// Opens and configures `path` at `baud` (bits/s, one of the standard POSIX rates).
  /// False, with error() describing the cause, when it cannot be opened, is no tty, or the
  /// rate is not supported. A port already open is closed first.
  bool open(const std::string& path, int baud);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  /// Raises or lowers DTR. False where the line does not exist (e.g. a pseudo-terminal).
  bool setDtr(bool raised);

  enum class ReadStatus {
    Data,         ///< `received` bytes (possibly 0) were read
    Interrupted,  ///< `wakeFd` became readable; nothing was read
    Lost,         ///< the port hung up or failed; close it
  };

  /// Waits without a time limit until bytes arrive, the port fails, or `wakeFd` (an eventfd
  /// or pipe, or −1) becomes readable, then reads at most `capacity` bytes.
  ReadStatus read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, int wakeFd);

  /// Cause of the last failure, e.g. "cannot open the serial port (No such file or directory)".
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& cause, int errorNumber);

  int fd_ = -1;
  std::string error_;
};

}  // namespace x2
