#pragma once
// A shared library opened by path, with lookup of its exported symbols. The platform layer of
// the host: dlopen/dlsym on Linux; the Windows build gives the same class over LoadLibraryW and
// GetProcAddress. Only this class and its source files know which one is in use.

#include <string>

namespace dozeru::platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the library at path, resolving every symbol now. A path without a folder is a file
    // in the current folder, not a search of the system's library path. The file must pass
    // LibraryFileProblem before the system's loader sees it. On failure the result is not open
    // and error holds the cause: that check's text or the system's own.
    static SharedLibrary Open(const std::string& path, std::string& error);

    bool IsOpen() const { return m_handle != nullptr; }
    // The exported symbol's address; null when the library has no such symbol.
    void* Symbol(const char* name) const;
    // Unloads the library now (the destructor does the same); no symbol of it may be used after.
    void Close();

private:
    explicit SharedLibrary(void* handle) : m_handle(handle) {}
    // The system's loader on a file that passed the check.
    static SharedLibrary Load(const std::string& path, std::string& error);
    void* m_handle = nullptr;
};

// The folder (without a trailing separator) of the file that a path names: "a/b/lib.so" gives
// "a/b", a bare file name gives ".".
std::string FolderOf(const std::string& path);

// The path of the loaded library (or the executable) whose image holds `address`; empty when
// none does.
std::string PathOfLibraryContaining(const void* address);

// The file name of the shared library called `stem`: "lib<stem>.so" on Linux, "<stem>.dll" on
// Windows.
std::string SharedLibraryFileName(const std::string& stem);

}  // namespace dozeru::platform
