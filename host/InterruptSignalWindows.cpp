#include <csignal>

#include "InterruptSignal.h"

namespace dozeru {

namespace {
// Lock-free, hence safe to touch from a signal handler (which the C runtime calls on the
// console's control thread).
std::atomic<int> s_stopSignal{0};
std::atomic<bool> s_orderlyStop{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Ctrl-C, Ctrl-Break, and SIGTERM as the C runtime raises it.
constexpr int StopSignals[] = {SIGINT, SIGBREAK, SIGTERM};

void EndAtOnce(int number) {
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// The C runtime resets the disposition to the default before it calls a handler, so after the
// first stop signal a second one takes the default action, as the contract asks.
void OnStopSignal(int number) {
    int none = 0;
    if (s_orderlyStop.load() && s_stopSignal.compare_exchange_strong(none, number)) return;
    EndAtOnce(number);
}
}  // namespace

// Through the C runtime rather than a console control handler of our own: the scanner layer's
// handler then finds ours as the disposition it passes a signal on to.
void CatchStopSignals() {
    for (const int number : StopSignals) {
        if (std::signal(number, OnStopSignal) == SIG_IGN) std::signal(number, SIG_IGN);
    }
}

void StopSignalsStopTheRun() { s_orderlyStop.store(true); }

const std::atomic<int>& StopSignal() { return s_stopSignal; }

}  // namespace dozeru
