#pragma once
// Bounded polling before a thread sleeps, so that a hand-off arriving meanwhile costs no system
// call on either side. First only the processor's pause hint between looks: on a machine with
// free cores the other thread is running and the hand-off arrives within microseconds. Then
// looks between yields: when more threads are runnable than there are cores, the thread waited
// for may need this very core.

#include <immintrin.h>

#include <chrono>
#include <thread>

namespace dozeru::detail {

// Polls `done` with pauses until it holds (true) or `budget` has passed (false).
template <class Done>
bool SpinUntil(Done done, std::chrono::nanoseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (done()) return true;
            _mm_pause();
        }
        if (std::chrono::steady_clock::now() >= deadline) return done();
    }
}

// Polls `done` between yields until it holds (true) or `budget` has passed (false).
template <class Done>
bool YieldUntil(Done done, std::chrono::nanoseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
}

// How long a waiter polls before it sleeps: a FIFO in flow hands the next element over well
// within it, and a sleep and wake-up cost tens of microseconds on a busy machine. An idle FIFO
// costs this much CPU per wait and then nothing. The pause phase is short: a hand-off between
// two running threads takes well under a microsecond, and with more threads than cores a longer
// one only keeps the core from a thread that has work (8 UnitDelays in a chain, 10 threads on 8
// cores: 12 % faster with 1 us than with 3 us).
constexpr std::chrono::nanoseconds PausePollBudget = std::chrono::microseconds(1);
constexpr std::chrono::nanoseconds YieldPollBudget = std::chrono::microseconds(50);

// Polls `done` with pauses, then between yields, within those budgets: whether it held.
template <class Done>
bool PollBeforeSleeping(Done done) {
    return SpinUntil(done, PausePollBudget) || YieldUntil(done, YieldPollBudget);
}

}  // namespace dozeru::detail
