#pragma once
// The recorder of an IplImage output: every element as a numbered PGM (grey) or PPM (colour)
// file beside a CSV of the images' headers (ImageSequenceWriter).

#include <string>

#include "ImageFiles.h"
#include "Recorders.h"

namespace dozeru {

class ImageRecorder : public OutputRecorder {
public:
    // Creates the CSV at `csvPath` (and the folders above it). Throws std::runtime_error.
    explicit ImageRecorder(const std::string& csvPath, const FileCalls& calls = SystemFileCalls);

    // Pixels are copied to the files while the probe holds the element. An image of a format
    // that has no file form is skipped; an image file or a CSV row that cannot be written ends
    // the recording (ImageSequenceWriter::Write). The first failure is kept for Close, which
    // closes the CSV and reports a close that fails too.
    void Attach(HostProbe& probe) override;
    bool Close(std::string& error) override;
    const std::string& Path() const override { return m_writer.CsvPath(); }
    std::uint64_t Count() const override { return m_writer.Count(); }
    const char* CountUnit() const override { return "images"; }

private:
    ImageSequenceWriter m_writer;
    std::string m_firstError;
};

}  // namespace dozeru
