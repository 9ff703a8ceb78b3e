#include <csignal>

#include "InterruptSignal.h"

namespace dozeru {

namespace {
// Lock-free, hence safe to store from a signal handler (which the C runtime calls on the
// console's control thread).
std::atomic<bool> s_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) { s_interrupted.store(true); }
}  // namespace

void CatchInterrupt() {
    // Through the C runtime rather than a console control handler of our own: the scanner
    // layer's handler then finds this one as the disposition it passes Ctrl-C on to. The
    // runtime resets the disposition before calling the handler, so the second Ctrl-C takes
    // the default action.
    std::signal(SIGINT, OnInterrupt);
}

const std::atomic<bool>& Interrupted() { return s_interrupted; }

}  // namespace dozeru
