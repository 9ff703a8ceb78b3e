#include "x2sim/PortLink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace x2sim {
namespace {

std::string withCause(const std::string& what, int errorNumber) {
  return what + " (" + std::strerror(errorNumber) + ")";
}

// The target of the symbolic link at `path`; empty when it is none.
std::string linkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
  return length > 0 && static_cast<std::size_t>(length) < sizeof target ? std::string(target, length)
                                                                          : std::string();
}

}  // namespace

PortLink::PortLink(std::string path) : path_(std::move(path)), lockPath_(path_ + ".lock") {}

PortLink::~PortLink() { remove(); }

bool PortLink::make(const std::string& target, std::string& error) {
  remove();
  if (!lock(error)) return false;
  if (!clearPath(error)) {
    remove();
    return false;
  }
  if (::symlink(target.c_str(), path_.c_str()) != 0) {
    error = withCause("cannot link " + path_, errno);
    remove();
    return false;
  }
  target_ = target;
  return true;
}

void PortLink::remove() {
  if (lockFd_ < 0) return;
  if (!target_.empty() && linkTarget(path_) == target_) ::unlink(path_.c_str());
  target_.clear();
  // Unlinked while still locked: a simulator that opened this file meanwhile finds, once it
  // holds the lock, that the path no longer names it, and starts over with a new file.
  ::unlink(lockPath_.c_str());
  ::close(lockFd_);
  lockFd_ = -1;
}

bool PortLink::lock(std::string& error) {
  // Bounded: each retry means another simulator released the path in between.
  for (int attempt = 0; attempt < 10; ++attempt) {
    // No following of links and no waiting on a FIFO: only a plain file serves as lock.
    const int fd = ::open(lockPath_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = withCause("cannot create the lock file " + lockPath_, errno);
      return false;
    }
    struct stat locked {};
    if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      ::close(fd);
      error = lockPath_ + " is not a lock file: " + path_ + " not linked";
      return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int cause = errno;
      ::close(fd);
      error = cause == EWOULDBLOCK ? path_ + " is in use by another simulator"
                                   : withCause("cannot lock " + lockPath_, cause);
      return false;
    }
    struct stat named {};
    if (::stat(lockPath_.c_str(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
      lockFd_ = fd;
      return true;
    }
    ::close(fd);
  }
  error = "cannot lock " + lockPath_ + ": it keeps changing";
  return false;
}

bool PortLink::clearPath(std::string& error) const {
  struct stat existing {};
  if (::lstat(path_.c_str(), &existing) != 0) {
    if (errno == ENOENT) return true;
    error = withCause("cannot examine " + path_, errno);
    return false;
  }
  if (!S_ISLNK(existing.st_mode) || linkTarget(path_).rfind("/dev/pts/", 0) != 0) {
    error = path_ + " exists and is not a simulator's link: left as it is";
    return false;
  }
  if (::unlink(path_.c_str()) != 0) {
    error = withCause("cannot replace " + path_, errno);
    return false;
  }
  return true;
}

}  // namespace x2sim
