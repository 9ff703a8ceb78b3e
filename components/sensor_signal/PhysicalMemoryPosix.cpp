/*
 * Reports physical memory as page count times page size from sysconf.
 */
#include <unistd.h>

#include "PhysicalMemory.h"

namespace pellmora {

std::uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when a value is unsupported.
    if (pages <= 0 || pageBytes <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageBytes);
}

}  // namespace pellmora
