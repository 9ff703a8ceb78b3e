#pragma once
// Host-side recorders: each writes every element of one output, in order, as a CSV row
//
//     timestamp,vector_size,v0,v1,...
//
// timestamp in µs, vector_size the element's item count, then its items: Float64 and Float32
// in the shortest decimal text that reads back to the same bits, integer types as integers,
// ASCII text as one double-quoted field holding the characters up to the first 0 byte, with
// `"` doubled and \ CR LF TAB and bytes outside printable ASCII written as \\ \r \n \t \xHH
// (the escapes of a text feed, so that every row stays on one line).
//
// Rows are buffered and handed to the file whole, never a cut one, so that a file that a kill or
// a power loss ends early still ends with a complete row; Close writes the rest. A write that
// fails (a full disk) ends the recording: the file is cut back to its last whole row, and the
// count is of the rows in the file. The probe's thread writes rows while the diagram runs; Open
// and Close run on the host's main thread while it is stopped.

#include <cstdint>
#include <memory>
#include <string>

#include "DozeruHostModules.h"
#include "RecorderFile.h"

namespace dozeru {

// One recorded output: attached to its probe before the start, closed after the stop.
class OutputRecorder {
public:
    virtual ~OutputRecorder() = default;
    // Makes the probe write its elements here (before the diagram starts).
    virtual void Attach(HostProbe& probe) = 0;
    // Flushes and closes. Returns false, with the cause in `error`, when a write failed.
    virtual bool Close(std::string& error) = 0;
    // The file it writes, and what reached it whole: a count of CountUnit ("rows", "images").
    // Read once the diagram has stopped and the recorder was closed.
    virtual const std::string& Path() const = 0;
    virtual std::uint64_t Count() const = 0;
    virtual const char* CountUnit() const = 0;
};

// Creates the recorder for an output's type: CSV rows, or for IplImage elements numbered image
// files beside a CSV of their headers (ImageRecorder.h). Missing folders above `path` are
// created. Throws std::runtime_error naming the path and the cause.
std::unique_ptr<OutputRecorder> OpenRecorder(const std::string& path, std::uint64_t typeCode);

// Creates the folders above `path` that do not exist yet and returns `path` (for a file opened
// next in an initialiser list); throws std::runtime_error on failure.
const std::string& CreateParentFolders(const std::string& path);

class Recorder : public OutputRecorder {
public:
    // Whether elements of this type code can be recorded as CSV.
    static bool CanRecord(std::uint64_t typeCode);

    // Creates (or truncates) the file and any missing folders above it. Throws std::runtime_error
    // naming the path and the cause.
    explicit Recorder(const std::string& path, const FileCalls& calls = SystemFileCalls);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void Attach(HostProbe& probe) override;
    bool Close(std::string& error) override;

    const std::string& Path() const override { return m_path; }
    std::uint64_t Count() const override { return m_rows; }
    const char* CountUnit() const override { return "rows"; }

private:
    void WriteRow(const DODOIOElt& element);
    // Writes the buffered rows and counts them; remembers the first failure.
    void Flush();
    void KeepWholeRows(std::size_t written);

    std::string m_path;
    RecorderFile m_file;
    std::string m_pending;  // whole rows not yet written
    std::uint64_t m_pendingRows = 0;
    std::string m_row;  // reused for every row: no allocation once it is long enough
    std::uint64_t m_rows = 0;       // rows in the file
    std::uint64_t m_fileBytes = 0;  // their bytes
    int m_writeError = 0;           // errno of the first failed write
};

}  // namespace dozeru
