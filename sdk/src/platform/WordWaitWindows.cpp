#include <windows.h>

#include "platform/WordWait.h"

namespace dozeru::platform {

namespace {
void* Address(const std::atomic<std::uint32_t>& word) { return const_cast<std::atomic<std::uint32_t>*>(&word); }
}  // namespace

void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    WaitOnAddress(Address(word), &expected, sizeof expected, INFINITE);
}

void WakeOneWaiting(const std::atomic<std::uint32_t>& word) { WakeByAddressSingle(Address(word)); }

void WakeAllWaiting(const std::atomic<std::uint32_t>& word) { WakeByAddressAll(Address(word)); }

}  // namespace dozeru::platform
