#include "platform/LibraryFile.h"

#include <windows.h>

#include "platform/WindowsText.h"

namespace dozeru::platform {

// Only the kind of file is checked here: the loader itself refuses an image whose sections reach
// beyond the end of the file ("Bad EXE format").
std::string LibraryFileProblem(const std::string& path) {
    // Shared as the loader shares it. FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it
    // is refused below like any other file that is not a regular one.
    const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SystemErrorText(GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(file);
    return regular ? std::string() : "not a regular file";
}

}  // namespace dozeru::platform
