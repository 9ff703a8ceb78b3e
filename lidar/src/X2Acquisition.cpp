/*
 * Runs the scanner's read loop on its own thread: bytes from the serial port go through parser_
 * into frames, scan packets go into assembler_, and each completed revolution is published to the
 * mailbox. start() creates the wake event before the thread, and stop() signals it and joins, so
 * the thread ends at its next read or reconnect wait. When the port is lost and autoReconnect is
 * set, the thread reopens it and starts over with a reset parser and assembler.
 */
#include "X2Acquisition.h"

#include <cstdarg>
#include <cstdio>
#include <system_error>

namespace x2 {

X2Acquisition::X2Acquisition(SerialPort& serial, RevolutionMailbox& mailbox,
                             AcquisitionSettings settings)
    : serial_(serial), mailbox_(mailbox), settings_(std::move(settings)) {}

X2Acquisition::~X2Acquisition() { stop(); }

bool X2Acquisition::start(std::string& error) {
  // The event must exist before the thread starts, because the thread's first read waits on it.
  if (!wake_.create(error)) return false;
  try {
    thread_ = std::thread(&X2Acquisition::run, this);
  } catch (const std::system_error& failure) {
    error = failure.what();
    wake_.close();
    return false;
  }
  return true;
}

void X2Acquisition::stop() {
  if (!thread_.joinable()) return;
  wake_.signal();  // stays signalled: the thread also sees it in a later wait
  thread_.join();
  // Closed only after join, once no read can still be waiting on it.
  wake_.close();
}

void X2Acquisition::run() {
  raiseDtr();
  while (true) {
    readUntilLost();
    // The port is closed only when it was lost; after stop() it is still open, so the loop ends.
    if (!serial_.isOpen() && settings_.autoReconnect && reopen()) continue;
    break;
  }
  // Lowers DTR again when motorDtr is set and the port is still open.
  if (serial_.isOpen() && settings_.motorDtr) serial_.setDtr(false);
}

// Returns when stop() was called (port still open) or the port was lost (port closed).
void X2Acquisition::readUntilLost() {
  std::uint8_t chunk[512];
  std::size_t received = 0;
  while (true) {
    switch (serial_.read(chunk, sizeof chunk, received, wake_)) {
      case SerialPort::ReadStatus::Interrupted:
        return;
      case SerialPort::ReadStatus::Lost:
        notice("%s: lost the port (%s)%s", settings_.port.c_str(), serial_.error().c_str(),
               settings_.autoReconnect ? "; reconnecting" : "");
        serial_.close();
        return;
      case SerialPort::ReadStatus::Data:
        break;
    }
    // Takes one time stamp per chunk, so the assembler times every packet completed from these
    // bytes alike.
    const RevolutionAssembler::Clock::time_point now = RevolutionAssembler::Clock::now();
    parser_.push(chunk, received);
    for (X2Frame frame = parser_.next(); frame != X2Frame::NeedMoreBytes; frame = parser_.next()) {
      if (frame == X2Frame::StartScanMessage) {
        // The X2 sends this only at power-on: the revolution in progress is cut.
        debugLog("%s: scanner restarted", settings_.port.c_str());
        assembler_.restart();
      } else if (frame == X2Frame::ScanPacket && assembler_.addPacket(parser_.packet(), now)) {
        // revolution_ is swapped first with the assembler's buffer and then with the mailbox's, so
        // the points move between the three without copies.
        assembler_.takeRevolution(revolution_);
        const X2StreamCounters& counters = parser_.counters();
        debugLog("%s: revolution of %zu points (so far: check-code errors %llu, skipped bytes %llu, "
                 "messages %llu, dropped revolutions %llu)",
                 settings_.port.c_str(), revolution_.size(),
                 static_cast<unsigned long long>(counters.checkCodeErrors),
                 static_cast<unsigned long long>(counters.skippedBytes),
                 static_cast<unsigned long long>(counters.messages),
                 static_cast<unsigned long long>(assembler_.droppedRevolutions()));
        mailbox_.publish(revolution_);
      }
    }
  }
}

// Tries to reopen the lost port every kReconnectInterval until it succeeds (true) or stop()
// is called (false).
bool X2Acquisition::reopen() {
  // waitFor returns true once stop() has signalled the event, which ends the retries.
  while (!wake_.waitFor(kReconnectInterval)) {
    if (serial_.open(settings_.port, settings_.baud)) {
      notice("%s: reconnected", settings_.port.c_str());
      parser_.reset();
      assembler_.restart();
      raiseDtr();
      return true;
    }
  }
  return false;
}

void X2Acquisition::raiseDtr() {
  if (settings_.motorDtr && !serial_.setDtr(true)) {
    debugLog("%s: %s", settings_.port.c_str(), serial_.error().c_str());
  }
}

namespace {
void writeLine(const char* format, std::va_list arguments) {
  std::fputs("ydlidar: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
}
}  // namespace

void X2Acquisition::notice(const char* format, ...) const {
  std::va_list arguments;
  va_start(arguments, format);
  writeLine(format, arguments);
  va_end(arguments);
}

void X2Acquisition::debugLog(const char* format, ...) const {
  if (!settings_.debug) return;
  std::va_list arguments;
  va_start(arguments, format);
  writeLine(format, arguments);
  va_end(arguments);
}

}  // namespace x2
