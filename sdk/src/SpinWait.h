#pragma once
// Bounded polling before a thread sleeps, so that a hand-off arriving meanwhile costs no system
// call on either side. First only the processor's pause hint between looks: on a machine with
// free cores the other thread is running and the hand-off arrives within microseconds. Then
// looks between yields: when more threads are runnable than there are cores, the thread waited
// for may need this very core. While yields come back late (other processes are busy), neither.

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/SchedulerSlice.h"

namespace dozeru::detail {

// Polls `done` with pauses until it holds (true) or `budget` has passed since `start` (false).
template <class Done>
bool SpinUntil(Done done, std::chrono::nanoseconds budget,
               std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now()) {
    const auto deadline = start + budget;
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
// stays runnable, where a sleeper is woken at once. Waiters then skip their yields for a stretch,
// then try them again (the load may have gone): each yield phase with a late yield doubles the
// stretch, each without one halves it. One verdict for the process: the load is the machine's,
// and a thread that starts (a new run, a new component) knows it at once instead of paying
// late yields of its own to learn it.
class YieldVerdict {
public:
    using Clock = std::chrono::steady_clock;

    bool YieldsSkippedAt(Clock::time_point now) const {
        return now.time_since_epoch().count() < m_yieldAgainAt.load(std::memory_order_relaxed);
    }
    // A yield came back late at `now`: no yields for a stretch twice the last one, within bounds.
    void Late(Clock::time_point now, std::chrono::nanoseconds first, std::chrono::nanoseconds longest) {
        const auto stretch = std::clamp(2 * std::chrono::nanoseconds(m_stretchNs.load(std::memory_order_relaxed)),
                                        first, longest);
        m_stretchNs.store(stretch.count(), std::memory_order_relaxed);
        m_yieldAgainAt.store((now + stretch).time_since_epoch().count(), std::memory_order_relaxed);
    }
    // A yield phase went by without a late yield: the next stretch is half as long, none below `first`.
    void Prompt(std::chrono::nanoseconds first) {
        const auto stretch = std::chrono::nanoseconds(m_stretchNs.load(std::memory_order_relaxed));
        if (stretch.count() == 0) return;  // the common case writes nothing all waiters share
        m_stretchNs.store(stretch / 2 < first ? 0 : (stretch / 2).count(), std::memory_order_relaxed);
    }

private:
    std::atomic<Clock::rep> m_yieldAgainAt{0};  // since the clock's epoch
    std::atomic<std::chrono::nanoseconds::rep> m_stretchNs{0};  // the last stretch; 0: none
};
inline YieldVerdict g_yieldVerdict;

struct YieldPolling {
    std::chrono::nanoseconds budget;     // how long to poll between yields
    std::chrono::nanoseconds lateYield;  // a yield that takes longer is late
    std::chrono::nanoseconds firstStretch, longestStretch;  // without yields after a late one
};

// Polls `done` between calls of `yield` until it holds (true) or the budget has passed (false);
// false at once within a yieldless stretch. `clock()` tells the time (a YieldVerdict::Clock
// time point): how long a yield took decides what follows.
template <class Done, class Yield, class Now>
bool YieldUntil(Done done, Yield yield, Now clock, const YieldPolling& polling, YieldVerdict& verdict) {
    auto now = clock();
    if (verdict.YieldsSkippedAt(now)) return false;
    const auto deadline = now + polling.budget;
    for (;;) {
        const bool held = done();
        if (held || now >= deadline) {
            verdict.Prompt(polling.firstStretch);
            return held;
        }
        yield();
        const auto yielded = now;
        now = clock();
        if (now - yielded <= polling.lateYield) continue;
        verdict.Late(now, polling.firstStretch, polling.longestStretch);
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

// The slice the calling thread asked for last: short while the machine is busy.
inline thread_local bool t_shortSliceAsked = false;

// Asks the slice that suits the machine's state as the calling thread goes to sleep, when it
// differs from the one it asked for last.
inline void AskSchedulerSliceForSleep() {
    const bool busyMachine = g_yieldVerdict.YieldsSkippedAt(std::chrono::steady_clock::now());
    if (busyMachine == t_shortSliceAsked) return;
    t_shortSliceAsked = busyMachine;
    platform::AskSchedulerSlice(busyMachine);
}

// Polls `done` with pauses, then between yields, within those budgets: whether it held. Within a
// yieldless stretch (other processes busy) it only looks once. When it did not hold, the thread
// is about to sleep, with a short scheduler slice on a busy machine: on a core shared with busy
// processes the time a thread polls is counted against its share, and a woken thread that has
// used up its share, or has the default slice, often waits for the scheduler's next tick (4 ms
// here) instead of running at once. A hand-off in flow only reads the clock and the verdict.
template <class Done>
bool PollBeforeSleeping(Done done) {
    const auto start = std::chrono::steady_clock::now();
    const bool held = g_yieldVerdict.YieldsSkippedAt(start)
                          ? done()
                          : SpinUntil(done, PausePollBudget, start) ||
                                YieldUntil(done, [] { std::this_thread::yield(); },
                                           [] { return std::chrono::steady_clock::now(); }, Yields, g_yieldVerdict);
    if (!held) AskSchedulerSliceForSleep();
    return held;
}

}  // namespace dozeru::detail
