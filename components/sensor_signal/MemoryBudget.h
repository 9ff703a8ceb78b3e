#pragma once
// What a component may commit at start: at most half of the machine's physical memory. A
// property value that asks for more (a delay of two billion vectors, a billion inputs) is
// refused with a clear error, before the allocation rather than by the system's out-of-memory
// killer or swapping for minutes.

#include <cstdint>
#include <optional>
#include <string>

namespace pellmora {

// Whether `count` items of `itemBytes` bytes each stay within the budget. When the size of
// physical memory cannot be read, everything fits. Any thread.
bool FitsMemoryBudget(std::uint64_t count, std::uint64_t itemBytes);

// nullopt when they fit; otherwise the refusal: `what` (the subject and its verb, "the delay
// storage needs"), then "<bytes> bytes, more than half of the physical memory (<bytes> bytes)",
// the bytes asked for saturated at the largest 64-bit value.
std::optional<std::string> MemoryRefusal(const std::string& what, std::uint64_t count, std::uint64_t itemBytes);

}  // namespace pellmora
