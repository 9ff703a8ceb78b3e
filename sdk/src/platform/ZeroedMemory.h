#pragma once
// Zero-filled memory for large element buffers, taken from the system untouched: its pages are
// the system's zero pages until first written, so allocating a FIFO of large elements costs no
// time in proportion to its size (mmap on Linux; VirtualAlloc on Windows). Small sizes come from
// the heap, zeroed, on cache lines of their own.

#include <cstddef>

namespace dozeru::platform {

class ZeroedMemory {
public:
    ZeroedMemory() = default;
    // `bytes` zero bytes; throws std::bad_alloc when the system refuses.
    explicit ZeroedMemory(std::size_t bytes);
    ~ZeroedMemory();
    ZeroedMemory(ZeroedMemory&& other) noexcept;
    ZeroedMemory& operator=(ZeroedMemory&& other) noexcept;
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    unsigned char* Data() const { return m_data; }
    std::size_t Size() const { return m_bytes; }

private:
    void Free();
    unsigned char* m_data = nullptr;
    void* m_allocation = nullptr;  // heap block holding m_data (null when mapped)
    std::size_t m_bytes = 0;
    bool m_mapped = false;
};

// The system's side, one source per system: `bytes` of fresh zero pages (null when refused), and
// their release.
void* MapZeroedPages(std::size_t bytes);
void UnmapPages(void* pages, std::size_t bytes);

}  // namespace dozeru::platform
