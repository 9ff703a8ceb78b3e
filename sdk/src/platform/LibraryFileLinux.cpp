#include "platform/LibraryFile.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

namespace dozeru::platform {

namespace {

// The descriptor of the checked file, closed when the check ends.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : m_descriptor(descriptor) {}
    ~OpenFile() {
        if (m_descriptor >= 0) close(m_descriptor);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

// The ELF identity of the libraries that this process loads.
constexpr unsigned char NativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char NativeByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

std::string ErrorText(int error) { return std::generic_category().message(error); }

// Reads `bytes` at `offset`; false when the file holds fewer.
bool ReadAt(int descriptor, void* into, std::size_t bytes, std::uint64_t offset) {
    auto* cursor = static_cast<unsigned char*>(into);
    while (bytes > 0) {
        const ssize_t got = pread(descriptor, cursor, bytes, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        cursor += got;
        bytes -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// "" when bytes [offset, offset + length) lie within a file of `size` bytes. Told as the offset
// and the length, each as the headers say it: their sum may pass 2^64 in a damaged file.
std::string PartBeyondTheEnd(std::uint64_t size, const char* part, std::uint64_t offset, std::uint64_t length) {
    if (offset <= size && length <= size - offset) return {};
    return "incomplete or damaged file: " + std::to_string(size) + " bytes, but its headers place " + part + " of " +
           std::to_string(length) + " bytes at byte " + std::to_string(offset);
}

std::string ElfProblem(int descriptor, std::uint64_t size) {
    ElfW(Ehdr) header{};
    const std::size_t headerBytes = size < sizeof header ? static_cast<std::size_t>(size) : sizeof header;
    if (!ReadAt(descriptor, &header, headerBytes, 0)) return "cannot read its headers";
    if (headerBytes < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return {};
    if (headerBytes < sizeof header)
        return "incomplete file: " + std::to_string(size) + " bytes, less than an ELF header (" +
               std::to_string(sizeof header) + " bytes)";
    // Another class, byte order or header layout: the loader refuses it before mapping anything.
    if (header.e_ident[EI_CLASS] != NativeClass || header.e_ident[EI_DATA] != NativeByteOrder ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return {};
    const std::uint64_t tableBytes = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    std::string problem = PartBeyondTheEnd(size, "the program header table", header.e_phoff, tableBytes);
    if (!problem.empty()) return problem;
    std::vector<ElfW(Phdr)> programHeaders(header.e_phnum);
    if (!ReadAt(descriptor, programHeaders.data(), tableBytes, header.e_phoff)) return "cannot read its headers";
    for (const ElfW(Phdr)& segment : programHeaders) {
        if (segment.p_type != PT_LOAD) continue;
        problem = PartBeyondTheEnd(size, "a loadable segment", segment.p_offset, segment.p_filesz);
        if (!problem.empty()) return problem;
    }
    return {};
}

}  // namespace

std::string LibraryFileProblem(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer.
    const OpenFile file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Descriptor() < 0) return ErrorText(errno);
    struct stat status {};
    if (fstat(file.Descriptor(), &status) != 0) return ErrorText(errno);
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    return ElfProblem(file.Descriptor(), static_cast<std::uint64_t>(status.st_size));
}

}  // namespace dozeru::platform
