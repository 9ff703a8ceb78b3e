#pragma once
// A mutex for very short critical sections shared by threads on different cores: on contention
// it spins briefly before it sleeps on its own word (futex / WaitOnAddress), so that a reader and
// a writer taking turns on one FIFO do not put each other to sleep on every element, and the
// same code serves both systems.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "SpinWait.h"
#include "platform/WordWait.h"

class AdaptiveMutex {
public:
    AdaptiveMutex() = default;
    AdaptiveMutex(const AdaptiveMutex&) = delete;
    AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;

    void lock() {
        if (!try_lock()) LockContended();
    }
    bool try_lock() {
        std::uint32_t expected = Unlocked;
        return m_state.compare_exchange_strong(expected, Locked, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() {
        if (m_state.exchange(Unlocked, std::memory_order_release) == LockedWithSleepers)
            dozeru::platform::WakeOneWaiting(m_state);
    }

private:
    enum : std::uint32_t { Unlocked, Locked, LockedWithSleepers };
    // Long enough for a holder on another core to finish a critical section, far shorter than
    // a sleep and a wake-up.
    static constexpr std::chrono::nanoseconds SpinBudget{2000};

    void LockContended() {
        if (dozeru::detail::SpinUntil([&] { return m_state.load(std::memory_order_relaxed) == Unlocked && try_lock(); },
                                      SpinBudget))
            return;
        // Announce a sleeper; whoever unlocks then wakes one.
        while (m_state.exchange(LockedWithSleepers, std::memory_order_acquire) != Unlocked)
            dozeru::platform::WaitWhileEqual(m_state, LockedWithSleepers);
    }

    std::atomic<std::uint32_t> m_state{Unlocked};
};
