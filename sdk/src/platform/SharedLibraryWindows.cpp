#include "platform/SharedLibrary.h"

#include <windows.h>

#include <utility>

#include "platform/WindowsText.h"

namespace dozeru::platform {

namespace {

// The full path of a file in the current folder; unchanged when the system cannot make it.
std::wstring FullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

}  // namespace

SharedLibrary SharedLibrary::Load(const std::string& path, std::string& error) {
    // LoadLibraryEx searches the system's folders for a name without a folder (or drive): a bare
    // name becomes the full path of the file in the current folder, the one that was checked.
    const std::wstring wide = WideFromUtf8(path);
    const std::wstring file = wide.find_first_of(L"/\\:") == std::wstring::npos ? FullPath(wide) : wide;
    // The altered search order looks for the library's own imports (dozeru.dll, the MinGW
    // runtime) in the library's folder first, as the loader does for an executable.
    HMODULE handle = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
