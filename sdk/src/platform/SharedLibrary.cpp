#include "platform/SharedLibrary.h"

#include <utility>

#include "platform/LibraryFile.h"

// The parts common to both systems; Load, Symbol, Close and the path helpers are in the
// system's own source.
namespace dozeru::platform {

SharedLibrary SharedLibrary::Open(const std::string& path, std::string& error) {
    error = LibraryFileProblem(path);
    return error.empty() ? Load(path, error) : SharedLibrary();
}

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
