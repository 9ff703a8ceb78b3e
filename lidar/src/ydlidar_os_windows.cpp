#include <atomic>
#include <csignal>
#include <mutex>

#include "ydlidar_os.h"

namespace ydlidar {
namespace {

// Lock-free atomics are the state a signal handler may touch. The C runtime calls a SIGINT
// handler on a thread of its own (the console's control thread).
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

using Handler = void (*)(int);
std::atomic<Handler> replacedInterrupt{SIG_DFL};
std::atomic<Handler> replacedTerminate{SIG_DFL};

void onSignal(int signalNumber) {
  // The C runtime resets a signal to its default before it calls the handler: stay installed.
  std::signal(signalNumber, onSignal);
  interrupted.store(true);
  const Handler replaced = (signalNumber == SIGINT ? replacedInterrupt : replacedTerminate).load();
  if (replaced == SIG_DFL) {
    // The default action: the process ends as it would have.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
  } else if (replaced != SIG_IGN && replaced != SIG_ERR) {
    replaced(signalNumber);
  }
}

void install() {
  replacedInterrupt.store(std::signal(SIGINT, onSignal));
  replacedTerminate.store(std::signal(SIGTERM, onSignal));
}

}  // namespace

void os_init() {
  // Once per process: a second installation would replace our own handler and pass every
  // signal on to itself.
  static std::once_flag installed;
  std::call_once(installed, install);
}

bool os_isOk() { return !interrupted.load(); }

}  // namespace ydlidar
