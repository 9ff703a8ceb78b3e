/*
 * Takes fresh zero-filled pages from an anonymous private mapping, turning MAP_FAILED into null,
 * and releases them with munmap.
 */
#include <sys/mman.h>

#include "platform/ZeroedMemory.h"

namespace dozeru::platform {

void* MapZeroedPages(std::size_t bytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void UnmapPages(void* pages, std::size_t bytes) { munmap(pages, bytes); }

}  // namespace dozeru::platform
