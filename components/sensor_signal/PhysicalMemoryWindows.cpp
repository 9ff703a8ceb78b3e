/*
 * Reads total physical memory through GlobalMemoryStatusEx; dwLength must be set first, and a
 * failed call gives 0.
 */
#include <windows.h>

#include "PhysicalMemory.h"

namespace pellmora {

std::uint64_t PhysicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace pellmora
