#pragma once
// Image files of the recorder: one image element as a binary Netpbm file (PGM for grey, PPM for
// colour), and the numbered files of one recorded output beside a CSV of their headers.

#include <cstdint>
#include <string>

#include "DODOIplImage.h"
#include "RecorderFile.h"

namespace dozeru {

// Writes `image` as "P5" (one channel) or "P6" (three channels), maxval 255, rows without their
// padding; a "BGR" image is reordered to R, G, B, an "RGB" one written as it is. Supported: width
// and height from 1, interleaved, unsigned 8-bit, one channel or three in the order "BGR" or
// "RGB", pixels at imageData with widthStep and imageSize covering every row. Otherwise writes
// nothing and returns false with `error` saying why. The file's bytes are appended to `out`.
bool WriteNetpbm(std::string& out, const _IplImage& image, std::string& error);

// "pgm" for a one-channel image, "ppm" otherwise.
const char* NetpbmExtension(const _IplImage& image);

// The path of the CSV of an image recording without its extension ("out/cam.csv": "out/cam"):
// its images are named "<stem>_<n, six digits or more>.pgm" (or ".ppm").
std::string ImagePathStem(const std::string& csvPath);

// Whether the file name `name` is "<stem>_<six digits or more>.pgm" or ".ppm" (`stem` a file
// name too, without folder).
bool IsNumberedImageName(const std::string& name, const std::string& stem);

// The images of one recorded output. For the CSV path "out/cam.csv" the n-th image (from 0) goes
// to "out/cam_<n, six digits or more>.pgm" (or ".ppm"), and the CSV gets one row per image:
//     timestamp,file,width,height,channels,channel_seq,width_step,image_size
// (timestamp in microseconds as the element carries it, file name relative to the CSV).
// Not thread-safe: one writer per recorder thread.
class ImageSequenceWriter {
public:
    // Creates (or truncates) the CSV (through `calls`) and writes its header line, and removes the
    // numbered image files of an earlier recording to the same CSV (regular files named as above),
    // so that no stale image sits among the new ones. Throws std::runtime_error ("cannot create
    // <path>: <cause>", "cannot write <path>: <cause>") when it cannot.
    explicit ImageSequenceWriter(const std::string& csvPath, const FileCalls& calls = SystemFileCalls);

    // Writes the next numbered file and its CSV row (flushed). False with `error` set, and no
    // file nor row, when the image is not supported (WriteNetpbm): it is skipped, and the next one
    // takes its number. False with "cannot write <path>: <cause>" when the image file or its row
    // cannot be written (a full disk): that ends the recording, with the CSV at its last whole
    // row and the image of the failed write removed, so that the files on disk are the rows of
    // the CSV; every later Write fails.
    bool Write(std::int64_t timestamp, const _IplImage& image, std::string& error);
    // Closes the CSV (nothing to do when a failed write ended the recording). False with "cannot
    // write <path>: <cause>" when the close fails (a write error reported late).
    bool Close(std::string& error);

    std::uint64_t Count() const { return m_count; }  // images written, each with its row
    const std::string& CsvPath() const { return m_csvPath; }

private:
    void RemoveEarlierImages() const;
    // Closes the CSV at its last whole row and removes `unfinishedImage` (none when empty).
    void EndRecording(const std::string& unfinishedImage);

    std::string m_csvPath;
    std::string m_pathStem;  // CSV path without its extension
    FileCalls m_calls;       // for the CSV and the images
    RecorderFile m_csv;
    std::uint64_t m_csvBytes = 0;  // the header and the whole rows
    std::uint64_t m_count = 0;
};

}  // namespace dozeru
