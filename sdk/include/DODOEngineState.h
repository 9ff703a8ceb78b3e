#pragma once
// The state of the engine that runs the calling thread, as bits.

#include <cstdint>

namespace DODO {

// Set from the moment the diagram is asked to stop until it is started again.
constexpr std::uint32_t EngineStateStopping = 4;

// State bits of the engine whose module runs on the calling thread (a module's Birth, Core and
// Death, on its own thread or, sequential, in its writer's); 0 on any other thread.
std::uint32_t GetState();

}  // namespace DODO
