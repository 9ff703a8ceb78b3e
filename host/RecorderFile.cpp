#include "RecorderFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dozeru {

namespace {

// Not inherited by programs that the host starts; on Windows also bytes as written (open()
// would otherwise turn each line end into CR LF).
#ifdef _WIN32
constexpr int OpenFlags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_NOINHERIT;
#else
constexpr int OpenFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
#endif

int OpenForWriting(const std::string& path) { return ::open(path.c_str(), OpenFlags, 0644); }

ssize_t SystemWrite(int file, const void* data, std::size_t bytes) { return ::write(file, data, bytes); }
int SystemClose(int file) { return ::close(file); }

}  // namespace

const FileCalls SystemFileCalls{SystemWrite, SystemClose};

RecorderFile::RecorderFile(const std::string& path, const FileCalls& calls)
    : m_file(OpenForWriting(path)), m_calls(calls) {
    if (m_file < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
}

RecorderFile::RecorderFile(const std::string& path, const FileCalls& calls, int& error)
    : m_file(OpenForWriting(path)), m_calls(calls) {
    if (m_file < 0) error = errno;
}

RecorderFile::~RecorderFile() { Close(); }

std::size_t RecorderFile::Write(const char* data, std::size_t bytes, int& error) {
    std::size_t written = 0;
    while (written < bytes) {
        const ssize_t count = m_calls.write(m_file, data + written, bytes - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {  // a write that takes nothing (a device, a FUSE file) would take nothing again
            error = count < 0 ? errno : EIO;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    return written;
}

// MinGW's ftruncate takes a 32-bit length.
void RecorderFile::CutTo(std::uint64_t bytes) {
#ifdef _WIN32
    ftruncate64(m_file, static_cast<off64_t>(bytes));
#else
    ftruncate(m_file, static_cast<off_t>(bytes));
#endif
}

int RecorderFile::Close() {
    if (m_file < 0) return 0;
    const int error = m_calls.close(m_file) != 0 ? errno : 0;
    m_file = -1;
    return error;
}

}  // namespace dozeru
