/*
 * Opens a POSIX serial device as a raw 8N1 port without flow control and reads from it through
 * poll(). A wake descriptor can optionally be polled alongside, so another thread can interrupt a
 * blocked read. Any failure in open() records its cause in error_ and closes the descriptor
 * through fail(), so a port is either fully configured or closed.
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
    // Any rate not listed maps to B0, which open() rejects before touching the device.
    default: return B0;
  }
}

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::fail(const std::string& cause, int errorNumber) {
  error_ = cause;
  if (errorNumber != 0) error_ += std::string(" (") + std::strerror(errorNumber) + ")";
  close();
  return false;
}

bool SerialPort::open(const std::string& path, int baud) {
  close();
  const speed_t speed = speedFor(baud);
  if (speed == B0) return fail("unsupported baud rate " + std::to_string(baud), 0);
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail("cannot open the serial port", errno);
  termios options{};
  if (::tcgetattr(fd_, &options) != 0) return fail("not a serial port", errno);
  ::cfmakeraw(&options);
  options.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  options.c_cflag |= CS8 | CLOCAL | CREAD;
  // With VMIN and VTIME at 0, read() returns at once with whatever is buffered, and the waiting is
  // left to poll().
  options.c_cc[VMIN] = 0;
  options.c_cc[VTIME] = 0;
  if (::cfsetispeed(&options, speed) != 0 || ::cfsetospeed(&options, speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &options) != 0) {
    return fail("cannot configure the serial port", errno);
  }
  ::tcflush(fd_, TCIFLUSH);
  error_.clear();
  return true;
}

void SerialPort::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool SerialPort::setDtr(bool raised) {
  int line = TIOCM_DTR;
  return fd_ >= 0 && ::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

SerialPort::ReadStatus SerialPort::read(std::uint8_t* buffer, std::size_t capacity,
                                        std::size_t& received, int wakeFd) {
  received = 0;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int ready = 0;
  do {
    // Waits with no timeout and retries on EINTR, so only data, a hang-up, an error or the wake
    // descriptor end the wait.
    ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, -1);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    error_ = std::string("cannot wait for data (") + std::strerror(errno) + ")";
    return ReadStatus::Lost;
  }
  // The wake descriptor is checked first, so a stop request wins even when data is also waiting.
  if (wakeFd >= 0 && (fds[1].revents & POLLIN)) return ReadStatus::Interrupted;
  if (fds[0].revents & POLLIN) {
    const ssize_t count = ::read(fd_, buffer, capacity);
    if (count > 0) {
      received = static_cast<std::size_t>(count);
      return ReadStatus::Data;
    }
    // A wake-up with nothing to read returns Data with received at 0, not a loss.
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return ReadStatus::Data;
    // POLLIN with 0 bytes is a hang-up on a tty.
    error_ = count == 0 ? "the serial port hung up"
                        : std::string("read failed (") + std::strerror(errno) + ")";
    return ReadStatus::Lost;
  }
  // Poll returned without POLLIN, for example with POLLHUP or POLLERR alone.
  error_ = "the serial port hung up";
  return ReadStatus::Lost;
}

}  // namespace x2
