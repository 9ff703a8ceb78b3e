#pragma once
// The size of the machine's physical memory, from the system. Any thread.

#include <cstdint>

namespace pellmora {

// Bytes of physical memory; 0 when unknown.
std::uint64_t PhysicalMemoryBytes();

}  // namespace pellmora
