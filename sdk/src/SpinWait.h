#pragma once
// Bounded polling before a thread sleeps, so that a hand-off arriving meanwhile costs no system
// call on either side. First only the processor's pause hint between looks: on a machine with
// free cores the other thread is running and the hand-off arrives within microseconds. Then
// looks between yields: when more threads are runnable than there are cores, the thread waited
// for may need this very core; but not while yields come back late (another process is busy).

#include <immintrin.h>

#include <algorithm>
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

// A yield that comes back late gave the core to a thread that kept it for a scheduler slice
// (another process): the hand-off the waiter polls for may wait out such a slice while the waiter
// stays runnable, where a sleeper is woken at once. The waiting thread then skips its yields for
// a stretch, then tries them again (the load may have gone); each late yield in a row doubles the
// stretch, a prompt one ends the series. Per thread: each learns from its own yields, and a late
// yield on one thread leaves the others, which may have cores of their own, polling.
struct YieldVerdict {
    std::chrono::steady_clock::time_point yieldAgainAt{};
    std::chrono::nanoseconds stretch{};  // the last stretch; none since a prompt yield
};
inline thread_local YieldVerdict t_yieldVerdict;

struct YieldPolling {
    std::chrono::nanoseconds budget;     // how long to poll between yields
    std::chrono::nanoseconds lateYield;  // a yield that takes longer is late
    std::chrono::nanoseconds firstStretch, longestStretch;  // without yields after a late one
};

// Polls `done` between calls of `yield` until it holds (true) or the budget has passed (false);
// false at once within a yieldless stretch.
template <class Done, class Yield>
bool YieldUntil(Done done, Yield yield, const YieldPolling& polling) {
    YieldVerdict& verdict = t_yieldVerdict;
    auto now = std::chrono::steady_clock::now();
    if (now < verdict.yieldAgainAt) return false;
    const auto deadline = now + polling.budget;
    for (;;) {
        if (done()) return true;
        if (now >= deadline) return false;
        yield();
        const auto yielded = now;
        now = std::chrono::steady_clock::now();
        if (now - yielded <= polling.lateYield) {
            verdict.stretch = {};
            continue;
        }
        verdict.stretch = std::clamp(2 * verdict.stretch, polling.firstStretch, polling.longestStretch);
        verdict.yieldAgainAt = now + verdict.stretch;
        return done();
    }
}

// How long a waiter polls before it sleeps: a FIFO in flow hands the next element over well
// within it, and a sleep and wake-up cost tens of microseconds on a busy machine. An idle FIFO
// costs this much CPU per wait and then nothing. The pause phase is short: a hand-off between
// two running threads takes well under a microsecond, and with more threads than cores a longer
// one only keeps the core from a thread that has work (8 UnitDelays in a chain, 10 threads on 8
// cores: 12 % faster with 1 us than with 3 us).
constexpr std::chrono::nanoseconds PausePollBudget = std::chrono::microseconds(1);
// Yields: 50 us of them. A late one takes over a millisecond: the engine's own threads hand a
// core back sooner (a chain of 8 relays on 8 cores: of the yields longer than 50 us, 99.9 % are
// back within 1 ms), a busy process keeps it for its slice (3 ms and more). A first yieldless
// stretch is short, since a chain of the engine's threads may still see a late yield now and then;
// under lasting load the stretches grow to the longest, where the late yields that look again
// cost little.
constexpr YieldPolling Yields{std::chrono::microseconds(50), std::chrono::milliseconds(1),
                              std::chrono::milliseconds(10), std::chrono::milliseconds(1600)};

// Polls `done` with pauses, then between yields, within those budgets: whether it held.
template <class Done>
bool PollBeforeSleeping(Done done) {
    return SpinUntil(done, PausePollBudget) || YieldUntil(done, [] { std::this_thread::yield(); }, Yields);
}

}  // namespace dozeru::detail
