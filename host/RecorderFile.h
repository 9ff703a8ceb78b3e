#pragma once
// The file of a recorder, written through plain file descriptor calls: created (or truncated),
// written in whole pieces, cut back, closed. Its writes and its close go through FileCalls, so
// that tests can make them fail as only some devices and filesystems do.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace dozeru {

// The calls through which a recorder file is written and closed.
struct FileCalls {
    ssize_t (*write)(int file, const void* data, std::size_t bytes);  // bytes written, or -1 with errno
    int (*close)(int file);                                            // 0, or -1 with errno
};

// The C library's write() and close().
extern const FileCalls SystemFileCalls;

class RecorderFile {
public:
    // Creates (or truncates) the file; the folders above it must exist. Throws std::runtime_error
    // ("cannot create <path>: <cause>").
    explicit RecorderFile(const std::string& path, const FileCalls& calls = SystemFileCalls);
    // Likewise without throwing: IsOpen() tells whether the file was created, `error` the errno
    // when it was not.
    RecorderFile(const std::string& path, const FileCalls& calls, int& error);
    ~RecorderFile();  // closes the file that Close did not
    RecorderFile(const RecorderFile&) = delete;
    RecorderFile& operator=(const RecorderFile&) = delete;

    bool IsOpen() const { return m_file >= 0; }
    // Writes `bytes` bytes of `data` and returns how many reached the file: all of them, or fewer
    // when a write failed, its errno then in `error` (left as it is otherwise). A write that
    // makes no progress fails with EIO.
    std::size_t Write(const char* data, std::size_t bytes, int& error);
    // Cuts the file back to its first `bytes` bytes.
    void CutTo(std::uint64_t bytes);
    // Closes the file: 0, or the errno of a close that failed (a write error reported late, as
    // network filesystems do).
    int Close();

private:
    int m_file;
    FileCalls m_calls;
};

}  // namespace dozeru
