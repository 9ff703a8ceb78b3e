#include "DODOClock.h"

#include <atomic>
#include <chrono>

#include "EngineThreadScope.h"

namespace {
// Read only by threads that belong to no engine (a driver's own thread, a test's main thread).
std::atomic<std::int64_t> g_lastStartedOrigin{DODO::MonotonicMicroseconds()};
}  // namespace

namespace DODO {

std::int64_t MonotonicMicroseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 1000;
}

std::int64_t CurrentTime(bool, bool) {
    if (const dozeru::Engine* engine = dozeru::detail::EngineThreadScope::Current()) return engine->Now();
    return MonotonicMicroseconds() - g_lastStartedOrigin.load(std::memory_order_relaxed);
}

}  // namespace DODO

namespace dozeru::detail {

void NoteClockStarted(std::int64_t origin) {
    g_lastStartedOrigin.store(origin, std::memory_order_relaxed);
}

}  // namespace dozeru::detail
