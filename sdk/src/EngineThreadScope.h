#pragma once
// Binds the calling thread to the engine whose module it runs (a module's own thread, or a
// sequential step run in its writer's thread) for the scope's lifetime: DODO::CurrentTime reads
// that engine's clock and DODO::GetState its state. Scopes nest.

#include <cstdint>

#include "DozeruEngine.h"

namespace dozeru::detail {

class EngineThreadScope {
public:
    explicit EngineThreadScope(const Engine& engine);
    ~EngineThreadScope();
    EngineThreadScope(const EngineThreadScope&) = delete;
    EngineThreadScope& operator=(const EngineThreadScope&) = delete;

    // The engine bound to the calling thread; null on a thread of no engine.
    static const Engine* Current();

private:
    const Engine* m_previous;
};

// Records the origin (monotonic µs) of the engine clock started last in this process: threads
// of no engine (a driver's own thread, a test's main thread) read time on that clock.
void NoteClockStarted(std::int64_t origin);

}  // namespace dozeru::detail
