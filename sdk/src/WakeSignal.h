#pragma once
// What a FIFO's readers (or its writer) wait on: a count that changes with every event that may
// let them go on (a publication, a slot given back, the stop). A waiter spins briefly, then marks
// the count as slept on and sleeps on it; the side that counts an event makes the wake-up system
// call only when the mark is set, and clears it: one call per sleep. A hand-off to a thread that
// is busy or still spinning costs one atomic increment.
//
// The word holds the count in its upper 31 bits and the mark in bit 0, so that marking and
// counting are ordered on the one word: a waiter can only mark the count it saw, and an event
// counted after its look always finds the mark.

#include <atomic>
#include <cstdint>

class WakeSignal {
public:
    // Read under the lock that guards the waited-for state: any event after it changes the count.
    std::uint32_t Count() const { return m_word.load(std::memory_order_acquire) >> 1; }

    // Counts an event and wakes the sleepers.
    void Notify();
    // Counts an event and wakes every waiter (stop).
    void NotifyAll();
    // Returns once the count differs from `seen` or `stopping` is set; may return earlier.
    void WaitForChange(std::uint32_t seen, const std::atomic<bool>& stopping);

private:
    static constexpr std::uint32_t SleepersMark = 1, OneEvent = 2;
    std::atomic<std::uint32_t> m_word{0};
};
