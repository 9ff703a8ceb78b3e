#include "platform/ZeroedMemory.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace dozeru::platform {

namespace {
// From this size on, whole pages are mapped: the heap would have to clear recycled memory.
constexpr std::size_t MappedFrom = 256 * 1024;
// Smaller buffers start on a cache line and share none with other allocations: the slots of a
// FIFO are written and read by different threads at once.
constexpr std::uintptr_t CacheLine = 64;
}  // namespace

ZeroedMemory::ZeroedMemory(std::size_t bytes) : m_bytes(bytes) {
    if (bytes == 0) return;
    if (bytes >= MappedFrom) {
        void* pages = MapZeroedPages(bytes);
        if (pages == nullptr) throw std::bad_alloc();
        m_data = static_cast<unsigned char*>(pages);
        m_mapped = true;
    } else {
        m_allocation = std::calloc(bytes + 2 * CacheLine, 1);
        if (m_allocation == nullptr) throw std::bad_alloc();
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(m_allocation);
        m_data = reinterpret_cast<unsigned char*>((start + CacheLine - 1) & ~(CacheLine - 1));
    }
}

ZeroedMemory::~ZeroedMemory() { Free(); }

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_allocation(std::exchange(other.m_allocation, nullptr)),
      m_bytes(std::exchange(other.m_bytes, 0)),
      m_mapped(std::exchange(other.m_mapped, false)) {}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
    if (this != &other) {
        Free();
        m_data = std::exchange(other.m_data, nullptr);
        m_allocation = std::exchange(other.m_allocation, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

void ZeroedMemory::Free() {
    if (m_data == nullptr) return;
    if (m_mapped)
        UnmapPages(m_data, m_bytes);
    else
        std::free(m_allocation);
    m_data = nullptr;
}

}  // namespace dozeru::platform
