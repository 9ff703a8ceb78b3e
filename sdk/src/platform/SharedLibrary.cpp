#include "platform/SharedLibrary.h"

#include <utility>

// The parts common to both systems; Open, Symbol, Close and the path helpers are in the
// system's own source.
namespace dozeru::platform {

SharedLibrary::~SharedLibrary() { Close(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

}  // namespace dozeru::platform
