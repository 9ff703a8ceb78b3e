#pragma once
// The state of the engine that runs the calling thread, as bits.

#include <cstdint>

namespace DODO {

// Set from the moment the diagram is asked to stop until it is started again.
constexpr std::uint32_t EngineStateStopping = 4;

// State bits of the engine whose module runs on the calling thread (a threaded module's
// Birth, Core and Death); 0 on any other thread.
std::uint32_t GetState();

}  // namespace DODO
