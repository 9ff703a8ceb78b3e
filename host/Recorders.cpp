#include "Recorders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "DODOTypes.h"
#include "ImageRecorder.h"

namespace dozeru {

namespace {

// Not inherited by programs that the host starts; on Windows also bytes as written (open()
// would otherwise turn each line end into CR LF).
#ifdef _WIN32
constexpr int RecorderOpenFlags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_NOINHERIT;
#else
constexpr int RecorderOpenFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
#endif

constexpr std::size_t PendingBytes = 1 << 20;

// Cuts the file back to `bytes` (MinGW's ftruncate takes a 32-bit length).
void CutFile(int file, std::uint64_t bytes) {
#ifdef _WIN32
    ftruncate64(file, static_cast<off64_t>(bytes));
#else
    ftruncate(file, static_cast<off_t>(bytes));
#endif
}

// Appends a number in its shortest exact text (to_chars: round-trips for floating point).
template <class T>
void AppendNumber(std::string& row, T value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    row.push_back(',');
    row.append(text, result.ptr);
}

template <class T>
void AppendItems(std::string& row, const void* data, std::int32_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::int32_t i = 0; i < count; ++i) {
        T value;
        std::memcpy(&value, bytes + static_cast<std::size_t>(i) * sizeof(T), sizeof(T));
        AppendNumber(row, value);
    }
}

void AppendQuotedText(std::string& row, const void* data, std::int32_t count) {
    static const char hex[] = "0123456789ABCDEF";
    const auto* text = static_cast<const unsigned char*>(data);
    row += ",\"";
    for (std::int32_t i = 0; i < count && text[i] != 0; ++i) {
        const unsigned char c = text[i];
        if (c == '"') {
            row += "\"\"";
        } else if (c == '\\') {
            row += "\\\\";
        } else if (c == '\r') {
            row += "\\r";
        } else if (c == '\n') {
            row += "\\n";
        } else if (c == '\t') {
            row += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            row += "\\x";
            row += hex[c >> 4];
            row += hex[c & 0xF];
        } else {
            row += static_cast<char>(c);
        }
    }
    row += '"';
}

}  // namespace

bool Recorder::CanRecord(std::uint64_t typeCode) {
    switch (DODO::ElementTypeOf(typeCode)) {
        case DODO::TypeFloat64:
        case DODO::TypeFloat32:
        case DODO::TypeInteger8:
        case DODO::TypeInteger16:
        case DODO::TypeInteger32:
        case DODO::TypeInteger64:
        case DODO::TypeUnsignedInteger8:
        case DODO::TypeUnsignedInteger16:
        case DODO::TypeUnsignedInteger32:
        case DODO::TypeUnsignedInteger64:
        case DODO::TypeTextAscii:
            return true;
    }
    return false;
}

void CreateParentFolders(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot create the folder " + folder.string() + ": " + error.message());
}

std::unique_ptr<OutputRecorder> OpenRecorder(const std::string& path, std::uint64_t typeCode) {
    if (DODO::ElementTypeOf(typeCode) == DODO::TypeIplImage) return std::make_unique<ImageRecorder>(path);
    return std::make_unique<Recorder>(path);
}

Recorder::Recorder(const std::string& path) : m_path(path) {
    CreateParentFolders(path);
    m_file = ::open(path.c_str(), RecorderOpenFlags, 0644);
    if (m_file < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    m_pending.reserve(PendingBytes);
    m_row.reserve(256);
}

Recorder::~Recorder() {
    std::string ignored;
    Close(ignored);
}

void Recorder::Attach(HostProbe& probe) {
    probe.SetCallback([this](DODOIOElt& element) { WriteRow(element); });
}

void Recorder::WriteRow(const DODOIOElt& element) {
    const std::int32_t count = std::clamp(element.VectorSize(), 0, element.BufferSize());
    const void* data = element.Data();
    m_row.clear();
    char number[24];
    m_row.append(number, std::to_chars(number, number + sizeof number, element.Timestamp()).ptr);
    AppendNumber(m_row, element.VectorSize());
    if (data != nullptr) {
        switch (DODO::ElementTypeOf(element.Type().typeCode)) {
            case DODO::TypeFloat64: AppendItems<double>(m_row, data, count); break;
            case DODO::TypeFloat32: AppendItems<float>(m_row, data, count); break;
            case DODO::TypeInteger8: AppendItems<std::int8_t>(m_row, data, count); break;
            case DODO::TypeInteger16: AppendItems<std::int16_t>(m_row, data, count); break;
            case DODO::TypeInteger32: AppendItems<std::int32_t>(m_row, data, count); break;
            case DODO::TypeInteger64: AppendItems<std::int64_t>(m_row, data, count); break;
            case DODO::TypeUnsignedInteger8: AppendItems<std::uint8_t>(m_row, data, count); break;
            case DODO::TypeUnsignedInteger16: AppendItems<std::uint16_t>(m_row, data, count); break;
            case DODO::TypeUnsignedInteger32: AppendItems<std::uint32_t>(m_row, data, count); break;
            case DODO::TypeUnsignedInteger64: AppendItems<std::uint64_t>(m_row, data, count); break;
            case DODO::TypeTextAscii: AppendQuotedText(m_row, data, count); break;
        }
    }
    m_row += '\n';
    if (m_pending.size() + m_row.size() > PendingBytes) Flush();
    if (m_writeError != 0) return;  // the file ends at its last whole row: nothing more goes in
    m_pending += m_row;
    ++m_pendingRows;
}

void Recorder::Flush() {
    std::size_t written = 0;
    while (written < m_pending.size() && m_writeError == 0) {
        const ssize_t count = ::write(m_file, m_pending.data() + written, m_pending.size() - written);
        if (count < 0) {
            if (errno != EINTR) m_writeError = errno;
            continue;
        }
        written += static_cast<std::size_t>(count);
    }
    if (m_writeError == 0) {
        m_rows += m_pendingRows;
        m_fileBytes += written;
    } else {
        KeepWholeRows(written);
    }
    m_pending.clear();
    m_pendingRows = 0;
}

// After a failed write: the rows that reached the file whole count, and the file is cut back
// to the end of the last one (a write may have stopped inside a row).
void Recorder::KeepWholeRows(std::size_t written) {
    const std::size_t lastEnd = written == 0 ? std::string::npos : m_pending.rfind('\n', written - 1);
    const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    m_rows += static_cast<std::uint64_t>(std::count(m_pending.begin(), m_pending.begin() + whole, '\n'));
    m_fileBytes += whole;
    if (whole < written) CutFile(m_file, m_fileBytes);
}

bool Recorder::Close(std::string& error) {
    if (m_file < 0) return true;
    Flush();
    if (::close(m_file) != 0 && m_writeError == 0) m_writeError = errno;
    m_file = -1;
    if (m_writeError != 0) error = "cannot write " + m_path + ": " + std::strerror(m_writeError);
    return m_writeError == 0;
}

}  // namespace dozeru
