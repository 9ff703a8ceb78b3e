#pragma once
// A thread waiting until a condition that one other thread makes true holds, without a count:
// the waiter polls the condition itself (the very cache line the other thread writes anyway),
// then marks that it sleeps and sleeps on the mark; the other thread, after making the
// condition true, takes the mark back and makes the wake-up system call only when it was set.
// Both sides exchange the mark: if the waiter's exchange comes second it synchronises with the
// other side's, so it sees the condition; if it comes first, the other side sees the mark. The
// mark's cache line is the other side's alone while nobody sleeps, so its exchange stays local.

#include <atomic>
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
        for (;;) {
            m_sleeping.exchange(1, std::memory_order_acq_rel);
            if (done()) return;
            dozeru::platform::WaitWhileEqual(m_sleeping, 1);
            if (done()) return;
        }
    }

    // Called after making the condition true (or after setting the stop flag): wakes the
    // sleeper, if one marked itself.
    void Open() {
        if (m_sleeping.exchange(0, std::memory_order_acq_rel) != 0) dozeru::platform::WakeAllWaiting(m_sleeping);
    }

private:
    alignas(64) std::atomic<std::uint32_t> m_sleeping{0};
};
