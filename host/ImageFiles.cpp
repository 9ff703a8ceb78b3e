/*
 * Records images as numbered Netpbm files with a CSV index. ImageSequenceWriter opens the CSV,
 * writes its header and deletes numbered images left at the same stem. Each Write converts the
 * image with WriteNetpbm, writes `<stem>_NNNNNN.pgm` or `.ppm`, then appends a CSV row naming that
 * file. m_csvBytes holds the CSV length through its last whole row. A failed file or row write
 * ends the recording through EndRecording, and later Writes then fail at the IsOpen check.
 */
#include "ImageFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace dozeru {

namespace {

// Where a path's folder ends: '/' on Linux; '/' or '\\' on Windows.
const char* const PathSeparators = std::filesystem::path::preferred_separator == '\\' ? "/\\" : "/";

// channelSeq is a fixed array that may hold no terminating NUL; strnlen keeps the read inside it.
std::string ChannelSeqText(const _IplImage& image) {
    return std::string(image.channelSeq, strnlen(image.channelSeq, sizeof image.channelSeq));
}

// Why the image cannot be written, or null when it can.
const char* Unsupported(const _IplImage& image) {
    if (image.width < 1 || image.height < 1) return "the image has no pixels";
    if (image.depth != DODO::IplDepth8U) return "only unsigned 8-bit channels are written";
    if (image.dataOrder != DODO::IplDataOrderPixel) return "only interleaved images are written";
    const std::string seq = ChannelSeqText(image);
    if (image.nChannels != 1 && !(image.nChannels == 3 && (seq == "BGR" || seq == "RGB")))
        return "only one channel, or three in the order BGR or RGB, are written";
    if (image.imageData == nullptr) return "the image has no pixel data";
    const std::int64_t rowBytes = std::int64_t{image.width} * image.nChannels;
    if (image.widthStep < rowBytes) return "the row stride is shorter than a row";
    // The last row needs only rowBytes, not a whole widthStep. For width 10, three channels,
    // widthStep 32 and height 4, that is 32*3 + 30 = 126 bytes.
    if (image.imageSize < std::int64_t{image.widthStep} * (image.height - 1) + rowBytes)
        return "the pixel data is shorter than its rows";
    return nullptr;
}

// "cannot write <path>: <cause>", the cause the errno of the failed call.
std::string WriteFailure(const std::string& path, int error) {
    return "cannot write " + path + ": " + std::strerror(error);
}

// Columns in the order the row in Write builds them.
const std::string CsvHeader = "timestamp,file,width,height,channels,channel_seq,width_step,image_size\n";

}  // namespace

std::string ImagePathStem(const std::string& csvPath) {
    const std::size_t slash = csvPath.find_last_of(PathSeparators);
    const std::size_t dot = csvPath.find_last_of('.');
    // The extension is dropped only when the last dot comes after the last separator:
    // "out/rec.csv" gives "out/rec", while "out.d/rec" stays as it is.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? csvPath.substr(0, dot) : csvPath;
}

bool IsNumberedImageName(const std::string& name, const std::string& stem) {
    const std::size_t digitsEnd = name.size() >= 4 ? name.size() - 4 : 0;
    // Shortest match: stem, '_', six digits and a four-character extension, so for stem "rec" the
    // name "rec_000012.pgm" matches and "rec_12.pgm" does not. Longer runs of digits also match.
    if (name.size() < stem.size() + 1 + 6 + 4 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '_')
        return false;
    const std::string extension = name.substr(digitsEnd);
    if (extension != ".pgm" && extension != ".ppm") return false;
    for (std::size_t i = stem.size() + 1; i < digitsEnd; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

const char* NetpbmExtension(const _IplImage& image) { return image.nChannels == 1 ? "pgm" : "ppm"; }

bool WriteNetpbm(std::string& out, const _IplImage& image, std::string& error) {
    if (const char* why = Unsupported(image)) {
        error = std::string("cannot write a ") + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " image of " + std::to_string(image.nChannels) + " channels \"" + ChannelSeqText(image) +
                "\", depth " + std::to_string(image.depth) + ": " + why;
        return false;
    }
    const bool colour = image.nChannels == 3;
    const std::string header = std::string(colour ? "P6\n" : "P5\n") + std::to_string(image.width) + ' ' +
                               std::to_string(image.height) + "\n255\n";
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.nChannels);
    out.reserve(out.size() + header.size() + rowBytes * static_cast<std::size_t>(image.height));
    out += header;
    // PPM stores RGB, so only BGR rows are swapped pixel by pixel. Other rows are copied as they
    // are, and stride padding past rowBytes is dropped either way.
    const bool reorder = colour && ChannelSeqText(image) == "BGR";
    for (int y = 0; y < image.height; ++y) {
        const char* row = image.imageData + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.widthStep);
        if (!reorder) {
            out.append(row, rowBytes);
            continue;
        }
        const std::size_t start = out.size();
        out.resize(start + rowBytes);
        char* rgb = &out[start];
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            rgb[i] = row[i + 2];
            rgb[i + 1] = row[i + 1];
            rgb[i + 2] = row[i];
        }
    }
    return true;
}

ImageSequenceWriter::ImageSequenceWriter(const std::string& csvPath, const FileCalls& calls)
    : m_csvPath(csvPath), m_pathStem(ImagePathStem(csvPath)), m_calls(calls), m_csv(csvPath, calls) {
    int error = 0;
    m_csvBytes = m_csv.Write(CsvHeader.data(), CsvHeader.size(), error);
    if (error != 0) throw std::runtime_error(WriteFailure(csvPath, error));
    // Runs after the header write, so a failure here throws with the CSV already created.
    RemoveEarlierImages();
}

void ImageSequenceWriter::RemoveEarlierImages() const {
    const std::filesystem::path stem(m_pathStem);
    const std::filesystem::path folder = stem.has_parent_path() ? stem.parent_path() : ".";
    const std::string stemName = stem.filename().string();
    std::error_code error;
    std::vector<std::filesystem::path> earlier;
    // Paths are collected before any removal so the iteration is not disturbed. symlink_status
    // keeps symbolic links out of the match. An error opening the folder leaves the loop empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.symlink_status(error).type() == std::filesystem::file_type::regular &&
            IsNumberedImageName(entry.path().filename().string(), stemName))
            earlier.push_back(entry.path());
    for (const auto& path : earlier)
        if (!std::filesystem::remove(path, error) && error)
            throw std::runtime_error("cannot remove the earlier image " + path.string() + ": " + error.message());
}

bool ImageSequenceWriter::Write(std::int64_t timestamp, const _IplImage& image, std::string& error) {
    if (!m_csv.IsOpen()) {
        error = "cannot write " + m_csvPath + ": the recording ended at an earlier failed write";
        return false;
    }
    char number[24];
    // m_count is padded to six digits: count 7 gives "_000007.". From 1000000 on the name grows to
    // seven digits, which IsNumberedImageName still matches.
    std::snprintf(number, sizeof number, "_%06llu.", static_cast<unsigned long long>(m_count));
    const std::string path = m_pathStem + number + NetpbmExtension(image);
    std::string netpbm;
    // An unsupported image ends nothing. m_count stays the same, so the next image takes this
    // number.
    if (!WriteNetpbm(netpbm, image, error)) return false;  // skipped: no file, no row
    int fileError = 0;
    {
        // The scope closes the file before the check. A close error is kept only when the write
        // succeeded, so the first error is the one reported.
        RecorderFile file(path, m_calls, fileError);
        if (!file.IsOpen()) {
            error = WriteFailure(path, fileError);
            EndRecording("");  // nothing of ours at `path`
            return false;
        }
        file.Write(netpbm.data(), netpbm.size(), fileError);
        const int closeError = file.Close();
        if (fileError == 0) fileError = closeError;
    }
    if (fileError != 0) {
        error = WriteFailure(path, fileError);
        // The partial image is deleted and the CSV is cut back, so no row names a broken file.
        EndRecording(path);
        return false;
    }
    const std::size_t slash = path.find_last_of(PathSeparators);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string row = std::to_string(timestamp) + ',' + name + ',' + std::to_string(image.width) + ',' +
                            std::to_string(image.height) + ',' + std::to_string(image.nChannels) + ',' +
                            ChannelSeqText(image) + ',' + std::to_string(image.widthStep) + ',' +
                            std::to_string(image.imageSize) + '\n';
    // Each row lands with its file, readable while the diagram runs.
    int writeError = 0;
    const std::size_t written = m_csv.Write(row.data(), row.size(), writeError);
    if (writeError != 0) {
        error = WriteFailure(m_csvPath, writeError);
        EndRecording(path);
        return false;
    }
    // m_csvBytes grows only after a whole row is written, so EndRecording passes CutTo the length
    // through the last complete row.
    m_csvBytes += written;
    ++m_count;
    return true;
}

bool ImageSequenceWriter::Close(std::string& error) {
    const int closeError = m_csv.Close();
    if (closeError != 0) error = WriteFailure(m_csvPath, closeError);
    return closeError == 0;
}

void ImageSequenceWriter::EndRecording(const std::string& unfinishedImage) {
    m_csv.CutTo(m_csvBytes);
    m_csv.Close();  // the failed write is what the caller reports
    // The result of std::remove is ignored; the write error already set is what the caller
    // reports.
    if (!unfinishedImage.empty()) std::remove(unfinishedImage.c_str());
}

}  // namespace dozeru
