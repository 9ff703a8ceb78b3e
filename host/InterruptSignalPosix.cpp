#include "InterruptSignal.h"

#include <csignal>

namespace dozeru {

namespace {
// Lock-free, hence safe to touch from a signal handler.
std::atomic<int> s_stopSignal{0};
std::atomic<bool> s_orderlyStop{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The default action: it takes effect when the handler (ours, or the scanner driver's that
// called ours) returns and the signal is unblocked.
void EndAtOnce(int number) {
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void OnStopSignal(int number) {
    int none = 0;
    if (s_orderlyStop.load() && s_stopSignal.compare_exchange_strong(none, number)) return;
    EndAtOnce(number);
}
}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : StopSignals) {
        struct sigaction inherited {};
        sigaction(number, nullptr, &inherited);
        if (inherited.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
    }
}

void StopSignalsStopTheRun() { s_orderlyStop.store(true); }

const std::atomic<int>& StopSignal() { return s_stopSignal; }

}  // namespace dozeru
