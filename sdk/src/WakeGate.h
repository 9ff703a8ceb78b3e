#pragma once
// A thread waiting until a condition that one other thread makes true holds, without a count:
// the waiter polls the condition itself (the very cache line the other thread writes anyway),
// then marks that it sleeps and sleeps on the mark; the other thread, after making the
// condition true, looks at the mark and makes the wake-up system call only when it is set.
//
// The waiter exchanges the mark (a full barrier) before it looks at the condition again. The
// other side, on the hot path, only reads the mark after its store: no barrier stalls it on the
// cache line it has just written (about a quarter of a microsecond per hand-off across cores).
// The price is one narrow race: that store may still sit in the other core's store buffer while
// its read of the mark comes before the mark. Such a store reaches memory within the memory
// system's latency, so a waiter that has just set the mark keeps looking for `StoreInFlight`
// before it sleeps; after that every Open sees the mark. Nothing in the memory model bounds that
// latency, though, so every sleep is bounded too: its first by `MissedWakeBound`, each later one
// of the same wait twice as long, up to `LongestSleep`. A store delayed beyond the look costs a
// delay, never a hang, and an idle waiter wakes on its own only a few times a second.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "SpinWait.h"
#include "platform/WordWait.h"

class WakeGate {
public:
    // Returns once `ready()` holds or `stopping` is set.
    template <class Ready>
    void WaitUntil(Ready ready, const std::atomic<bool>& stopping) {
        auto done = [&] { return ready() || stopping.load(std::memory_order_acquire); };
        if (dozeru::detail::PollBeforeSleeping(done)) return;
        for (std::chrono::nanoseconds bound = MissedWakeBound;; bound = std::min(2 * bound, LongestSleep)) {
            const bool freshMark = m_sleeping.exchange(1, std::memory_order_acq_rel) == 0;
            if (freshMark ? dozeru::detail::SpinUntil(done, StoreInFlight) : done()) return;
            dozeru::platform::WaitWhileEqualFor(m_sleeping, 1, bound);
            if (done()) return;
        }
    }

    // Called after making the condition true with a release store: wakes the sleeper, if its mark
    // is seen.
    void Open() {
        if (m_sleeping.load(std::memory_order_acquire) != 0) OpenSurely();
    }

    // Wakes the sleeper without the race above, at the cost of a full barrier (stop, and a reader
    // that leaves).
    void OpenSurely() {
        if (m_sleeping.exchange(0, std::memory_order_acq_rel) != 0) dozeru::platform::WakeAllWaiting(m_sleeping);
    }

private:
    // Far beyond a store buffer's drain, and short: on a core shared with busy processes, every
    // microsecond polled here delays this thread's wake-up (see PollBeforeSleeping).
    static constexpr std::chrono::nanoseconds StoreInFlight = std::chrono::microseconds(1);
    static constexpr std::chrono::nanoseconds MissedWakeBound = std::chrono::milliseconds(10);
    static constexpr std::chrono::nanoseconds LongestSleep = std::chrono::seconds(1);
    alignas(64) std::atomic<std::uint32_t> m_sleeping{0};
};
