/*
 * Implements WakeEvent on Linux with an eventfd: signal() adds 1 to its counter, which makes it
 * readable, and waitFor() polls it. The counter is never read here, so once signalled the event
 * stays signalled for every later wait until close().
 */
#include "x2/WakeEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace x2 {

WakeEvent::~WakeEvent() { close(); }

bool WakeEvent::create(std::string& error) {
  close();
  native_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (native_ < 0) error = std::strerror(errno);
  return native_ >= 0;
}

void WakeEvent::close() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
  native_ = -1;
}

void WakeEvent::signal() {
  const std::uint64_t one = 1;
  // An eventfd write of 1 cannot fail short of overflow, and the event stays readable.
  [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(native_), &one, sizeof one);
}

bool WakeEvent::waitFor(std::chrono::milliseconds timeout) const {
  pollfd wake{static_cast<int>(native_), POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&wake, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  // A timeout and a poll error both return false.
  return ready > 0 && (wake.revents & POLLIN) != 0;
}

}  // namespace x2
