#include "DODOClock.h"

#include <atomic>
#include <chrono>

#include "EngineClockScope.h"

namespace {
thread_local const dozeru::Engine* t_engine = nullptr;
// Read only by threads that belong to no engine (a driver's own thread, a test's main thread).
std::atomic<std::int64_t> g_lastStartedOrigin{DODO::MonotonicMicroseconds()};
}  // namespace

namespace DODO {

std::int64_t MonotonicMicroseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 1000;
}

std::int64_t CurrentTime(bool, bool) {
    if (t_engine) return t_engine->Now();
    return MonotonicMicroseconds() - g_lastStartedOrigin.load(std::memory_order_relaxed);
}

}  // namespace DODO

namespace dozeru::detail {

EngineClockScope::EngineClockScope(const Engine& engine) : m_previous(t_engine) { t_engine = &engine; }
EngineClockScope::~EngineClockScope() { t_engine = m_previous; }

void EngineClockScope::NoteStarted(std::int64_t origin) {
    g_lastStartedOrigin.store(origin, std::memory_order_relaxed);
}

}  // namespace dozeru::detail
