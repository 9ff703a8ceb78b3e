#include "platform/SharedLibrary.h"

#include <windows.h>

#include <utility>

#include "platform/WindowsText.h"

namespace dozeru::platform {

SharedLibrary SharedLibrary::Load(const std::string& path, std::string& error) {
    // The altered search order looks for the library's own imports (dozeru.dll, the MinGW
    // runtime) in the library's folder first, as the loader does for an executable.
    HMODULE handle = LoadLibraryExW(WideFromUtf8(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle == nullptr) error = SystemErrorText(GetLastError());
    return SharedLibrary(reinterpret_cast<void*>(handle));
}

void* SharedLibrary::Symbol(const char* name) const {
    if (m_handle == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

void SharedLibrary::Close() {
    if (m_handle != nullptr) FreeLibrary(static_cast<HMODULE>(std::exchange(m_handle, nullptr)));
}

std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return ".";
    if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::string PathOfLibraryContaining(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return length == 0 || length == MAX_PATH ? std::string() : Utf8FromWide(std::wstring(path, length));
}

std::string SharedLibraryFileName(const std::string& stem) { return stem + ".dll"; }

}  // namespace dozeru::platform
