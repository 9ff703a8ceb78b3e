#include "FeedData.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string_view>

#include "DODOTypes.h"
#include "EchoedText.h"

namespace dozeru {

namespace {

[[noreturn]] void RefuseAboveTheBound(const std::string& path, const std::string& size) {
    throw FeedDataError("cannot load the data file " + path + ": it is " + size + " bytes; a feed loads at most " +
                        std::to_string(MaxDataFileBytes) + " bytes (" + std::to_string(MaxDataFileBytes >> 20) +
                        " MiB)");
}

std::string ReadWholeFile(const std::string& path) {
    // A device or a pipe may never end (/dev/zero), and a pipe without a writer would not even
    // open: only a regular file is read.
    std::error_code noStatus;  // missing, or not accessible: the open below says why
    const std::filesystem::file_status status = std::filesystem::status(path, noStatus);
    if (!noStatus && status.type() != std::filesystem::file_type::regular)
        throw FeedDataError("cannot read the data file " + path + ": not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FeedDataError("cannot read the data file " + path + ": " + std::strerror(errno));
    std::error_code noSize;
    const std::uintmax_t size = std::filesystem::file_size(path, noSize);
    if (!noSize && size > MaxDataFileBytes) RefuseAboveTheBound(path, std::to_string(size));
    // In large blocks: a data file of a million rows is read in milliseconds. The size the file
    // reports is no bound on what it yields (a /proc file says 0 and reads on, a file may grow):
    // the bound holds for the bytes read, whole blocks of them (some files refuse a read that is
    // not), and what is kept never exceeds it.
    std::string content;
    if (!noSize) content.reserve(size);
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > MaxDataFileBytes - content.size())
            RefuseAboveTheBound(path, "more than " + std::to_string(MaxDataFileBytes));
        content.append(block, got);
    }
    // Opened, but not readable: a folder, an I/O error.
    if (in.bad()) throw FeedDataError("cannot read the data file " + path + ": " + std::strerror(errno));
    return content;
}

// Calls `row(text, lineNumber)` for each line of the file, without its LF or CR LF.
template <class Row>
void ForEachLine(const std::string& content, Row row) {
    std::size_t begin = 0;
    for (int line = 1; begin < content.size(); ++line) {
        std::size_t end = content.find('\n', begin);
        if (end == std::string::npos) end = content.size();
        std::size_t last = end;
        if (last > begin && content[last - 1] == '\r') --last;
        row(std::string_view(content).substr(begin, last - begin), line);
        begin = end + 1;
    }
}

class FeedBuilder {
public:
    FeedBuilder(std::uint64_t typeCode, const std::string& path) : m_path(path) {
        m_data.typeCode = typeCode;
        m_data.starts.push_back(0);
    }

    template <class T>
    void Append(T item) {
        const auto* raw = reinterpret_cast<const unsigned char*>(&item);
        m_data.bytes.insert(m_data.bytes.end(), raw, raw + sizeof item);
    }
    void AppendBytes(const char* begin, std::size_t count) { m_data.bytes.insert(m_data.bytes.end(), begin, begin + count); }
    void EndSample() {
        m_data.starts.push_back(m_data.bytes.size());
        m_data.capacity = std::max(m_data.capacity, m_data.Items(m_data.Count() - 1));
    }
    [[noreturn]] void Fail(int line, const std::string& message) const {
        throw FeedDataError(m_path + ":" + std::to_string(line) + ": " + message);
    }
    // Room for `samples` samples of `bytes` bytes in all, so that loading a large file does not
    // copy what it loaded each time the storage grows.
    void Reserve(std::size_t samples, std::size_t bytes) {
        m_data.starts.reserve(samples + 1);
        m_data.bytes.reserve(bytes);
    }
    FeedData Take() { return std::move(m_data); }

private:
    std::string m_path;
    FeedData m_data;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendTextLine(FeedBuilder& feed, std::string_view text, int line) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            const std::size_t column = i + 1;
            const char code = i + 1 < text.size() ? text[++i] : '\0';
            if (code == 'r') {
                c = '\r';
            } else if (code == 'n') {
                c = '\n';
            } else if (code == 't') {
                c = '\t';
            } else if (code == '\\') {
                c = '\\';
            } else if (code == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
                c = static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
                i += 2;
            } else {
                feed.Fail(line, "bad escape at column " + std::to_string(column) +
                                    " (a backslash begins \\r, \\n, \\t, \\\\ or \\xHH)");
            }
        }
        feed.Append(c);
    }
    feed.Append('\0');
    feed.EndSample();
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whole field as one number (from_chars: exact for doubles, range-checked for integers).
template <class T>
bool ParseNumber(std::string_view field, T& value) {
    if (field.empty()) return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
}

// One CSV row of numbers.
template <class T>
void AppendCsvRow(FeedBuilder& feed, std::string_view text, int line, const char* kindName) {
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view field = Trimmed(text.substr(0, comma));
        T value;
        if (!ParseNumber(field, value)) feed.Fail(line, Quoted(field) + " is not " + kindName);
        feed.Append(value);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    feed.EndSample();
}

}  // namespace

std::int32_t FeedData::Items(std::size_t sample) const {
    return static_cast<std::int32_t>((starts[sample + 1] - starts[sample]) / DODO::ItemSize(typeCode));
}

std::uint64_t FeedTypeCode(FeedKind kind) {
    switch (kind) {
        case FeedKind::Text: return DODO::TypeTextAscii;
        case FeedKind::Bytes: return DODO::TypeUnsignedInteger8;
        case FeedKind::Float64: return DODO::TypeFloat64;
        case FeedKind::Int32: return DODO::TypeInteger32;
    }
    return 0;
}

namespace {

FeedData ParseFeedData(const FeedStatement& feed) {
    const std::string content = ReadWholeFile(feed.path);
    FeedBuilder builder(FeedTypeCode(feed.kind), feed.path);
    // Numbers: a row per line, one item a row as a rule; text and bytes: about the file's size.
    const std::size_t lines = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
    switch (feed.kind) {
        case FeedKind::Float64: builder.Reserve(lines, lines * sizeof(double)); break;
        case FeedKind::Int32: builder.Reserve(lines, lines * sizeof(std::int32_t)); break;
        default: builder.Reserve(lines, content.size()); break;
    }
    switch (feed.kind) {
        case FeedKind::Text:
            ForEachLine(content, [&](std::string_view text, int line) { AppendTextLine(builder, text, line); });
            break;
        case FeedKind::Bytes:
            for (std::size_t begin = 0; begin < content.size(); begin += static_cast<std::size_t>(feed.chunkBytes)) {
                builder.AppendBytes(content.data() + begin,
                                    std::min(content.size() - begin, static_cast<std::size_t>(feed.chunkBytes)));
                builder.EndSample();
            }
            break;
        case FeedKind::Float64:
            ForEachLine(content, [&](std::string_view text, int line) {
                if (!IsBlank(text)) AppendCsvRow<double>(builder, text, line, "a float64 number");
            });
            break;
        case FeedKind::Int32:
            ForEachLine(content, [&](std::string_view text, int line) {
                if (!IsBlank(text)) AppendCsvRow<std::int32_t>(builder, text, line, "an int32 number");
            });
            break;
    }
    return builder.Take();
}

}  // namespace

FeedData LoadFeedData(const FeedStatement& feed) {
    try {
        return ParseFeedData(feed);
    } catch (const std::bad_alloc&) {
        throw FeedDataError("cannot load the data file " + feed.path + ": not enough memory for its samples");
    }
}

}  // namespace dozeru
