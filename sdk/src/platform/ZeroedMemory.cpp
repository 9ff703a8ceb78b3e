#include "platform/ZeroedMemory.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace dozeru::platform {

namespace {
// From this size on, whole pages are mapped: the heap would have to clear recycled memory.
constexpr std::size_t MappedFrom = 256 * 1024;
}  // namespace

ZeroedMemory::ZeroedMemory(std::size_t bytes) : m_bytes(bytes) {
    if (bytes == 0) return;
    if (bytes >= MappedFrom) {
        void* pages = MapZeroedPages(bytes);
        if (pages == nullptr) throw std::bad_alloc();
        m_data = static_cast<unsigned char*>(pages);
        m_mapped = true;
    } else {
        m_data = static_cast<unsigned char*>(std::calloc(bytes, 1));
        if (m_data == nullptr) throw std::bad_alloc();
    }
}

ZeroedMemory::~ZeroedMemory() { Free(); }

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_bytes(std::exchange(other.m_bytes, 0)),
      m_mapped(std::exchange(other.m_mapped, false)) {}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
    if (this != &other) {
        Free();
        m_data = std::exchange(other.m_data, nullptr);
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
        std::free(m_data);
    m_data = nullptr;
}

}  // namespace dozeru::platform
