#pragma once
// The symbolic link under which a simulated port is reached, like a udev name
// (/dev/serial/by-id/…), kept to one simulator at a time.
//
// While a link is made, an exclusive lock on "<path>.lock" (a file beside it, created for the
// purpose) is held, so that a second simulator asking for the same path is refused instead of
// taking the link over. A path that already exists is replaced only when it is a symbolic link
// to a pseudo-terminal (/dev/pts/…) and no simulator holds the lock: the link of a simulator
// that ended without removing it. Anything else there (a file, a folder, another link) is
// refused and left untouched.
//
// Not synchronised; one controlling thread.

#include <string>

namespace x2sim {

class PortLink {
 public:
  explicit PortLink(std::string path);
  ~PortLink();  ///< remove()
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

  /// Takes the lock and links the path to `target`. False with `error` set when the lock is held
  /// by another simulator, cannot be taken, or the path holds something else.
  bool make(const std::string& target, std::string& error);
  /// Removes the link when it still points at the target given to make(), then the lock file,
  /// and releases the lock. Nothing when no link is made.
  void remove();

 private:
  bool lock(std::string& error);
  // Removes a simulator's stale link at the path; false with `error` when something else is there.
  bool clearPath(std::string& error) const;

  const std::string path_;
  const std::string lockPath_;
  std::string target_;
  int lockFd_ = -1;
};

}  // namespace x2sim
