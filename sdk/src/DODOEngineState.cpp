#include "DODOEngineState.h"

#include "EngineThreadScope.h"

std::uint32_t DODO::GetState() {
    const dozeru::Engine* engine = dozeru::detail::EngineThreadScope::Current();
    const bool stopping = engine != nullptr && engine->Stopping().load(std::memory_order_acquire);
    return stopping ? EngineStateStopping : 0;
}
