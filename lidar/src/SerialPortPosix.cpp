/*
 * Implements SerialPort on POSIX. open() sets the device to raw 8N1 with no flow control, read()
 * blocks in poll() on the port and on a WakeEvent's descriptor, and setDtr() switches the DTR
 * line. The descriptor lives in port_, so fail() and close() leave port_ at -1 after any failed
 * step.
 */
#include "x2/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace x2 {
namespace {

speed_t speedFor(int baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    default: return B0;
  }
}

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::fail(const std::string& cause, unsigned long errorCode) {
  error_ = cause;
  if (errorCode != 0) error_ += std::string(" (") + std::strerror(static_cast<int>(errorCode)) + ")";
  close();
  return false;
}

bool SerialPort::open(const std::string& path, int baud) {
  close();
  const speed_t speed = speedFor(baud);
  if (speed == B0) return fail("unsupported baud rate " + std::to_string(baud), 0);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("cannot open the serial port", errno);
  // Stored before configuring, so that a later fail() closes the descriptor.
  port_ = fd;
  termios options{};
  if (::tcgetattr(fd, &options) != 0) return fail("not a serial port", errno);
  ::cfmakeraw(&options);
  options.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  options.c_cflag |= CS8 | CLOCAL | CREAD;
  // Reads do not block: read() returns what is already buffered, and poll() does the waiting.
  options.c_cc[VMIN] = 0;
  options.c_cc[VTIME] = 0;
  if (::cfsetispeed(&options, speed) != 0 || ::cfsetospeed(&options, speed) != 0 ||
      ::tcsetattr(fd, TCSANOW, &options) != 0) {
    return fail("cannot configure the serial port", errno);
  }
  ::tcflush(fd, TCIFLUSH);
  error_.clear();
  return true;
}

void SerialPort::close() {
  if (isOpen()) ::close(static_cast<int>(port_));
  port_ = -1;
}

bool SerialPort::setDtr(bool raised) {
  int line = TIOCM_DTR;
  if (isOpen() && ::ioctl(static_cast<int>(port_), raised ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
  // With the port closed, ioctl is not called, so the message uses EBADF in place of errno.
  error_ = std::string("cannot set DTR (") + std::strerror(isOpen() ? errno : EBADF) + ")";
  return false;
}

SerialPort::ReadStatus SerialPort::read(std::uint8_t* buffer, std::size_t capacity,
                                        std::size_t& received, const WakeEvent& wake) {
  received = 0;
  const int fd = static_cast<int>(port_);
  pollfd fds[2] = {{fd, POLLIN, 0}, {static_cast<int>(wake.native()), POLLIN, 0}};
  int ready = 0;
  do {
    // Waits without a timeout on both descriptors and retries on EINTR.
    ready = ::poll(fds, 2, -1);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    error_ = std::string("cannot wait for data (") + std::strerror(errno) + ")";
    return ReadStatus::Lost;
  }
  // A signalled wake event wins over pending data, so stop() is honoured at once.
  if (fds[1].revents & POLLIN) return ReadStatus::Interrupted;
  if (fds[0].revents & POLLIN) {
    const ssize_t count = ::read(fd, buffer, capacity);
    if (count > 0) {
      received = static_cast<std::size_t>(count);
      return ReadStatus::Data;
    }
    // EAGAIN after POLLIN returns Data with received at 0, and the caller simply reads again.
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return ReadStatus::Data;
    // POLLIN with 0 bytes is a hang-up on a tty.
    error_ = count == 0 ? "the serial port hung up"
                        : std::string("read failed (") + std::strerror(errno) + ")";
    return ReadStatus::Lost;
  }
  // Reached when poll returns without POLLIN on either descriptor, for example with POLLHUP or
  // POLLERR on the port.
  error_ = "the serial port hung up";
  return ReadStatus::Lost;
}

}  // namespace x2
