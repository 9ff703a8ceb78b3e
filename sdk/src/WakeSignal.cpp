/*
 * Keeps the event count in the word's upper bits by adding 2, which leaves the sleepers' mark in
 * bit 0 untouched. Waiters set the mark only on the exact word they saw and then sleep while the
 * word still equals it.
 */
#include "WakeSignal.h"

#include <chrono>

#include "SpinWait.h"
#include "platform/WordWait.h"

void WakeSignal::Notify() {
    if (m_word.fetch_add(OneEvent, std::memory_order_acq_rel) & SleepersMark) {
        // The mark is cleared before the wake, so a waiter that comes later has to set it again.
        m_word.fetch_and(~SleepersMark, std::memory_order_relaxed);
        dozeru::platform::WakeAllWaiting(m_word);
    }
}

void WakeSignal::NotifyAll() {
    m_word.fetch_add(OneEvent, std::memory_order_acq_rel);
    m_word.fetch_and(~SleepersMark, std::memory_order_relaxed);
    dozeru::platform::WakeAllWaiting(m_word);
}

void WakeSignal::WaitForChange(std::uint32_t seen, const std::atomic<bool>& stopping) {
    auto changed = [&] {
        return (m_word.load(std::memory_order_acquire) >> 1) != seen || stopping.load(std::memory_order_acquire);
    };
    if (dozeru::detail::PollBeforeSleeping(changed)) return;
    // Mark the count seen as slept on; a count that moved meanwhile makes the mark fail.
    std::uint32_t word = seen << 1;
    // The exchange fails when the count has moved, so the waiter returns. It also fails when
    // another waiter has already marked the same count; the word then equals the marked value, and
    // this waiter sleeps too.
    if (!m_word.compare_exchange_strong(word, word | SleepersMark, std::memory_order_acq_rel) &&
        word != ((seen << 1) | SleepersMark))
        return;
    if (stopping.load(std::memory_order_acquire)) return;
    dozeru::platform::WaitWhileEqual(m_word, (seen << 1) | SleepersMark);
}
