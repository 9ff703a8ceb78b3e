#include "InterruptSignal.h"

#include <csignal>

namespace dozeru {

namespace {
// Lock-free, hence safe to store from a signal handler.
std::atomic<bool> s_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) { s_interrupted.store(true); }
}  // namespace

void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the second Ctrl-C takes the default action
    sigaction(SIGINT, &action, nullptr);
}

const std::atomic<bool>& Interrupted() { return s_interrupted; }

}  // namespace dozeru
