#pragma once
// Sleeping on a 32-bit word until another thread changes it and wakes the sleepers: the system's
// address wait (futex on Linux, WaitOnAddress on Windows). No wake-up is lost: a wait whose word
// no longer holds the expected value returns at once. A wait may also return without a change;
// callers look again.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace dozeru::platform {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the system waits on the atomic word's own storage");

// Sleeps while `word` holds `expected`.
void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected);
// The same, for at most about `timeout` (Windows rounds it up to whole milliseconds).
void WaitWhileEqualFor(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                       std::chrono::nanoseconds timeout);
// Wakes one thread, or every thread, sleeping on `word`.
void WakeOneWaiting(const std::atomic<std::uint32_t>& word);
void WakeAllWaiting(const std::atomic<std::uint32_t>& word);

}  // namespace dozeru::platform
