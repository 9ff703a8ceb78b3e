/*
 * Maps the word waits onto the futex system call. The kernel sleeps only while the word still
 * holds the expected value, checking it atomically with going to sleep. A wake releases up to a
 * given count of sleepers on that address.
 */
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "platform/WordWait.h"

namespace dozeru::platform {

namespace {
// Private futexes: the words live in this process only.
long Futex(const std::atomic<std::uint32_t>& word, int operation, std::uint32_t value,
           const timespec* timeout = nullptr) {
    return syscall(SYS_futex, const_cast<std::atomic<std::uint32_t>*>(&word), operation, value, timeout, nullptr, 0);
}
}  // namespace

void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    Futex(word, FUTEX_WAIT_PRIVATE, expected);
}

void WaitWhileEqualFor(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                       std::chrono::nanoseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    // Splits the duration as timespec needs it, into whole seconds and the remaining nanoseconds:
    // 2.5 s gives {2, 500000000}. FUTEX_WAIT reads it as relative time.
    const timespec relative{static_cast<time_t>(seconds.count()), static_cast<long>((timeout - seconds).count())};
    Futex(word, FUTEX_WAIT_PRIVATE, expected, &relative);
}

void WakeOneWaiting(const std::atomic<std::uint32_t>& word) { Futex(word, FUTEX_WAKE_PRIVATE, 1); }

// INT_MAX is a count no set of sleepers can reach, so every one is woken.
void WakeAllWaiting(const std::atomic<std::uint32_t>& word) { Futex(word, FUTEX_WAKE_PRIVATE, INT_MAX); }

}  // namespace dozeru::platform
