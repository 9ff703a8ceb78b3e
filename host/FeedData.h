#pragma once
// The samples of a feed, read whole from its data file before the diagram runs, so that a bad
// data file stops `dozeru run` before anything runs.
//
// Data files by feed kind:
//   text      one sample per line: the line's characters without the line end (LF or CR LF),
//             then a 0 byte (counted in the vector size). In a line, \r \n \t \\ and \xHH
//             (two hex digits) stand for those bytes; any other backslash is an error.
//   bytes     the file in chunks of the feed's chunk size, the last one shorter.
//   float64,  one sample per non-blank line: the comma-separated numbers of the row as a
//   int32     vector (blanks around a number are ignored).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "DiagramFile.h"

namespace dozeru {

struct FeedData {
    std::uint64_t typeCode = 0;
    std::int32_t capacity = 1;         // items of the longest sample, at least 1
    std::vector<unsigned char> bytes;  // the items of every sample, back to back
    std::vector<std::size_t> starts;   // byte offset of each sample, then the end offset

    std::size_t Count() const { return starts.empty() ? 0 : starts.size() - 1; }
    std::int32_t Items(std::size_t sample) const;
    const unsigned char* Data(std::size_t sample) const { return bytes.data() + starts[sample]; }
};

// The largest data file a feed loads, in bytes: of its reported size and of what it yields when
// read (a file may report less). Its samples take up to eight times its size in memory while the
// diagram runs (a float64 feed of one-digit rows: 8 bytes a number, 8 a row).
constexpr std::uintmax_t MaxDataFileBytes = std::uintmax_t{256} << 20;

// A data file that cannot be read or loaded (not a regular file, above MaxDataFileBytes, more
// than memory holds) or holds a bad row; what() names the file and, for a bad row, its line:
// "<file>:<line>: <what is wrong>".
class FeedDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the data file of a feed. Throws FeedDataError.
FeedData LoadFeedData(const FeedStatement& feed);

// Element type code carried by a feed kind.
std::uint64_t FeedTypeCode(FeedKind kind);

}  // namespace dozeru
