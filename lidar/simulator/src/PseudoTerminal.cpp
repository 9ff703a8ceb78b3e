/*
 * Wraps openpty: open() closes any earlier pair, makes a raw master/slave pair and records the
 * slave's name; write() feeds the master; close() releases both ends.
 */
#include "x2sim/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace x2sim {

PseudoTerminal::~PseudoTerminal() { close(); }

bool PseudoTerminal::open(std::string& error) {
  close();
  termios raw{};
  ::cfmakeraw(&raw);
  char name[128] = {};
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
    error = std::string("openpty failed (") + std::strerror(errno) + ")";
    master_ = slave_ = -1;
    return false;
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  slavePath_ = name;
  return true;
}

void PseudoTerminal::close() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  master_ = slave_ = -1;
}

std::size_t PseudoTerminal::write(const std::uint8_t* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t count = ::write(master_, data + written, size - written);
    // Zero or any error other than EINTR ends the loop, and the unwritten rest is dropped.
    if (count <= 0) {
      if (count < 0 && errno == EINTR) continue;
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  return written;
}

}  // namespace x2sim
