#pragma once
// A pseudo-terminal pair standing in for a scanner's serial port: the driver opens slavePath()
// like /dev/ttyUSB0, the simulator writes to the master side.
//
// The slave is raw from the start (bytes written before the driver configures it would be
// mangled otherwise) and stays open here, so writes never fail for want of a reader; they are
// dropped when its queue is full, as a UART with nobody reading drops them. Closing the pair
// hangs up the driver's side, and the slave path disappears once the driver closes it too.

#include <cstddef>
#include <cstdint>
#include <string>

namespace x2sim {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  /// Creates the pair. False with `error` set on failure.
  bool open(std::string& error);
  void close();
  bool isOpen() const { return master_ >= 0; }
  const std::string& slavePath() const { return slavePath_; }

  /// Writes without blocking; returns the bytes accepted (the rest is dropped).
  std::size_t write(const std::uint8_t* data, std::size_t size);

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace x2sim
