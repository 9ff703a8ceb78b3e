#include "DODOClock.h"

#include <atomic>
#include <chrono>

namespace DODO {

namespace {
std::atomic<std::int64_t> g_engineOrigin{MonotonicMicroseconds()};
}

std::int64_t MonotonicMicroseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 1000;
}

std::int64_t CurrentTime(bool, bool) { return MonotonicMicroseconds() - g_engineOrigin.load(std::memory_order_relaxed); }

void ResetEngineClock() { g_engineOrigin.store(MonotonicMicroseconds(), std::memory_order_relaxed); }

}  // namespace DODO
