#include <windows.h>

#include "platform/ZeroedMemory.h"

namespace dozeru::platform {

// Committed pages read as zero and take physical memory only when first written.
void* MapZeroedPages(std::size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void UnmapPages(void* pages, std::size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace dozeru::platform
