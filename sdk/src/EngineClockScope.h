#pragma once
// Binds DODO::CurrentTime on the calling thread to one engine's clock for the scope's lifetime
// (a module's thread, or a sequential step run in its writer's thread). Scopes nest.

#include "DozeruEngine.h"

namespace dozeru::detail {

class EngineClockScope {
public:
    explicit EngineClockScope(const Engine& engine);
    ~EngineClockScope();
    EngineClockScope(const EngineClockScope&) = delete;
    EngineClockScope& operator=(const EngineClockScope&) = delete;

    // The origin of the engine clock most recently started in this process (monotonic µs).
    static void NoteStarted(std::int64_t origin);

private:
    const Engine* m_previous;
};

}  // namespace dozeru::detail
