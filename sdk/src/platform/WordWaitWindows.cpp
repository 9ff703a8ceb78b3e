/*
 * Maps the word waits onto WaitOnAddress and its wake calls, which compare the word with a copy of
 * the expected value and take timeouts in whole milliseconds.
 */
#include <windows.h>

#include <algorithm>

#include "platform/WordWait.h"

namespace dozeru::platform {

namespace {
void* Address(const std::atomic<std::uint32_t>& word) { return const_cast<std::atomic<std::uint32_t>*>(&word); }
}  // namespace

void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    WaitOnAddress(Address(word), &expected, sizeof expected, INFINITE);
}

void WaitWhileEqualFor(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                       std::chrono::nanoseconds timeout) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    // Rounding up keeps 0.3 ms from becoming 0 ms. The floor of 1 ms also turns a zero or negative
    // timeout into a short wait.
    WaitOnAddress(Address(word), &expected, sizeof expected, static_cast<DWORD>(std::max<long long>(milliseconds, 1)));
}

void WakeOneWaiting(const std::atomic<std::uint32_t>& word) { WakeByAddressSingle(Address(word)); }

void WakeAllWaiting(const std::atomic<std::uint32_t>& word) { WakeByAddressAll(Address(word)); }

}  // namespace dozeru::platform
