/*
 * Writes each probed element as a CSV row. A row holds the timestamp, the declared vector size,
 * and at most buffer-size items, with numbers in shortest round-trip text and ASCII text quoted
 * and escaped. Rows are built in m_row and gathered in m_pending; Flush writes a batch in one call
 * when the next row would exceed 1 MiB. After a failed write the file is cut back to its last
 * whole row and later rows are dropped. Close flushes the rest and reports the first write or
 * close error.
 */
#include "Recorders.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "DODOTypes.h"
#include "ImageRecorder.h"

namespace dozeru {

namespace {

// m_pending is reserved at this size, so the buffer does not grow while recording.
constexpr std::size_t PendingBytes = 1 << 20;

// Appends a number in its shortest exact text (to_chars: round-trips for floating point).
template <class T>
void AppendNumber(std::string& row, T value) {
    char text[64];
    // 64 bytes exceeds the longest shortest-form text of a double or a 64-bit integer.
    const auto result = std::to_chars(text, text + sizeof text, value);
    row.push_back(',');
    row.append(text, result.ptr);
}

template <class T>
void AppendItems(std::string& row, const void* data, std::int32_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::int32_t i = 0; i < count; ++i) {
        T value;
        // memcpy reads each item without needing the buffer to be aligned for T.
        std::memcpy(&value, bytes + static_cast<std::size_t>(i) * sizeof(T), sizeof(T));
        AppendNumber(row, value);
    }
}

void AppendQuotedText(std::string& row, const void* data, std::int32_t count) {
    static const char hex[] = "0123456789ABCDEF";
    const auto* text = static_cast<const unsigned char*>(data);
    row += ",\"";
    // Stops at the first NUL byte or after count bytes, whichever comes first.
    for (std::int32_t i = 0; i < count && text[i] != 0; ++i) {
        const unsigned char c = text[i];
        // Quotes are doubled as CSV requires, and line ends become escapes, so a row never spans
        // lines. Example: a"b is written as "a""b".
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

const std::string& CreateParentFolders(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // A bare file name has an empty parent and needs no folder; a folder that already exists is
    // not an error.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot create the folder " + folder.string() + ": " + error.message());
    // Returning the path lets constructors create the folders inside their member initialiser
    // list, before the file is opened.
    return path;
}

std::unique_ptr<OutputRecorder> OpenRecorder(const std::string& path, std::uint64_t typeCode) {
    if (DODO::ElementTypeOf(typeCode) == DODO::TypeIplImage) return std::make_unique<ImageRecorder>(path);
    return std::make_unique<Recorder>(path);
}

Recorder::Recorder(const std::string& path, const FileCalls& calls)
    : m_path(path), m_file(CreateParentFolders(path), calls) {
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
    // Items are clamped to the range from 0 to the buffer size, while the second column keeps the
    // declared size. Example: vector size 10 with buffer size 4 writes 10, then 4 items.
    const std::int32_t count = std::clamp(element.VectorSize(), 0, element.BufferSize());
    const void* data = element.Data();
    m_row.clear();
    char number[24];
    // The timestamp has no leading comma; every later field adds its own.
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
    // Flushing before appending keeps m_pending within PendingBytes unless a single row is larger
    // by itself.
    if (m_pending.size() + m_row.size() > PendingBytes) Flush();
    if (m_writeError != 0) return;  // the file ends at its last whole row: nothing more goes in
    m_pending += m_row;
    ++m_pendingRows;
}

void Recorder::Flush() {
    const std::size_t written = m_file.Write(m_pending.data(), m_pending.size(), m_writeError);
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
    // Example: with pending "1,2\n3,4\n" and 6 bytes written, the last newline before byte 6 is at
    // index 3. So whole is 4, one row counts, and the file is cut back by 2 bytes.
    const std::size_t lastEnd = written == 0 ? std::string::npos : m_pending.rfind('\n', written - 1);
    const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    m_rows += static_cast<std::uint64_t>(std::count(m_pending.begin(), m_pending.begin() + whole, '\n'));
    m_fileBytes += whole;
    if (whole < written) m_file.CutTo(m_fileBytes);
}

bool Recorder::Close(std::string& error) {
    // A second Close, such as the destructor's after an explicit one, does nothing and reports
    // success.
    if (!m_file.IsOpen()) return true;
    Flush();
    const int closeError = m_file.Close();
    // An earlier write error takes precedence over the close's error.
    if (m_writeError == 0) m_writeError = closeError;
    if (m_writeError != 0) error = "cannot write " + m_path + ": " + std::strerror(m_writeError);
    return m_writeError == 0;
}

}  // namespace dozeru
