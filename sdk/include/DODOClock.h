#pragma once
// The engine clock: microseconds since the engine started the diagram (0 at start).

#include <cstdint>

namespace DODO {

// Engine time in microseconds: the clock of the engine whose module runs on this thread, or, on a
// thread no engine runs, of the engine started last. The two flags are accepted for interface
// compatibility and do not change the result.
std::int64_t CurrentTime(bool precise = true, bool engineTime = true);

// Microseconds of the monotonic clock (steady_clock), for component-local time bases.
std::int64_t MonotonicMicroseconds();

}  // namespace DODO
