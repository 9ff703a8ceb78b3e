#include <csignal>

#include "InterruptSignal.h"
#include "StopSignalHandler.h"

namespace dozeru {

namespace {
// Lock-free, hence safe to touch from a signal handler.
std::atomic<int> s_stopSignal{0};
std::atomic<bool> s_orderlyStop{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The default action: it takes effect when the handler (ours, or the scanner driver's that
// called ours) returns and the signal is unblocked.
void EndAtOnce(int number) {
    std::signal(number, SIG_DFL);
    std::raise(number);
}
}  // namespace

void detail::OnStopSignal(int number) {
    int none = 0;
    if (s_orderlyStop.load() && s_stopSignal.compare_exchange_strong(none, number)) return;
    EndAtOnce(number);
}

void StopSignalsStopTheRun() { s_orderlyStop.store(true); }

const std::atomic<int>& StopSignal() { return s_stopSignal; }

}  // namespace dozeru
