/*
 * Gives each thread an optional pointer to its engine's stopping flag, installed by
 * EngineThreadScope for the scope's lifetime and restored on exit, so scopes nest.
 */
#include "DODOEngineState.h"

#include "EngineThread.h"

namespace {
thread_local const std::atomic<bool>* t_engineStopping = nullptr;
}

namespace dozeru::detail {

EngineThreadScope::EngineThreadScope(const std::atomic<bool>& stopping) : m_previous(t_engineStopping) {
    t_engineStopping = &stopping;
}

EngineThreadScope::~EngineThreadScope() { t_engineStopping = m_previous; }

}  // namespace dozeru::detail

std::uint32_t DODO::GetState() {
    // A thread outside any scope always reads state 0.
    const bool stopping = t_engineStopping != nullptr && t_engineStopping->load(std::memory_order_acquire);
    return stopping ? EngineStateStopping : 0;
}
