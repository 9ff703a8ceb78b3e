#pragma once

#include <cstdint>
#include <optional>

// What the wrapper's Core does with the result of one read of its input reader:
//   0 or more                       a reading: return
//   -15                             the diagram is stopping: the int 0xDEAD
//   -1, -2, -11 to -14              the reading failed: 0xDEAD when the engine state (read only
//                                   for these codes) has the stopping bit 4, else the int -5
//   -3 to -10, below -15            nothing delivered: return, the next Core reads again
// Empty means return; otherwise the int to throw.
std::optional<int> coreExceptionForReadResult(std::int32_t result, std::uint32_t (*engineState)());
