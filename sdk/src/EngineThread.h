#pragma once
// Which engine runs the calling thread, for DODO::GetState.

#include <atomic>

namespace dozeru::detail {

// Marks the calling thread, for its lifetime, as running a module of the engine whose stop flag
// this is.
class EngineThreadScope {
public:
    explicit EngineThreadScope(const std::atomic<bool>& stopping);
    ~EngineThreadScope();
    EngineThreadScope(const EngineThreadScope&) = delete;
    EngineThreadScope& operator=(const EngineThreadScope&) = delete;

private:
    const std::atomic<bool>* m_previous;
};

}  // namespace dozeru::detail
