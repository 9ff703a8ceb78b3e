#include "ydlidar_os.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace ydlidar {
namespace {

// Lock-free atomics are the state a signal handler may touch.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

struct sigaction replacedInterrupt;
struct sigaction replacedTerminate;

void passOn(int signalNumber, siginfo_t* info, void* context) {
  const struct sigaction& replaced = signalNumber == SIGINT ? replacedInterrupt : replacedTerminate;
  if (replaced.sa_flags & SA_SIGINFO) {
    replaced.sa_sigaction(signalNumber, info, context);
  } else if (replaced.sa_handler == SIG_DFL) {
    // Carry out the default action: it takes effect when this handler returns and the
    // signal is unblocked.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
  } else if (replaced.sa_handler != SIG_IGN) {
    replaced.sa_handler(signalNumber);
  }
}

void onSignal(int signalNumber, siginfo_t* info, void* context) {
  interrupted.store(true);
  passOn(signalNumber, info, context);
}

void install() {
  // Record the dispositions first: a signal pending while sigaction() installs the handler is
  // delivered before sigaction() has written the old disposition back, and must find it.
  ::sigaction(SIGINT, nullptr, &replacedInterrupt);
  ::sigaction(SIGTERM, nullptr, &replacedTerminate);
  struct sigaction action {};
  action.sa_sigaction = onSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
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
