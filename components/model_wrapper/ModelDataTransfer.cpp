// The wrapper's transfer of one reading: input elements into the model's ports, one model step,
// one element on every output from the model's ports; and the output buffers this needs.
//
// Image layouts. The model holds an image planar and column-major per plane: with width W and
// height H, the byte of channel c, row y, column x lies at c·W·H + x·H + y. A host image element
// is read and written as planar too: plane c begins c·S·H bytes into the pixels (S: the row
// stride), row y of a plane y·S bytes into it.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "DODOIplImage.h"
#include "DODOReport.h"
#include "dodo_GaussianNoiseGenerator.h"

namespace {

static_assert(sizeof(_IplImage::channelSeq) == kImageChannelSeqValues,
              "the header's channel sequence is what its companion carries");

[[noreturn]] void refuse(const std::string& text) {
  DODO::ReportError(text);
  throw DODO::ErrorException;
}

std::string sizeText(std::int64_t value) { return std::to_string(value); }

// "Input [X]" or "Output [X]", built only for a report (the per-reading path makes no text).
struct PortName {
  const char* kind;
  const std::string& name;
  std::string text() const { return std::string(kind) + " [" + name + "]"; }
};

// A companion value into the model, when the port has that companion.
template <class T>
void companionToModel(const ModelInputInfo* io, TypeID_Value code, T value) {
  if (io) io->convert(code, &value, io->data, kCompanionValues);
}

// A companion value from the model, or `fallback` when the port has no such companion.
template <class T>
T companionFromModel(const ModelOutputInfo* io, TypeID_Value code, T fallback) {
  if (io == nullptr) return fallback;
  T value = 0;
  io->convert(code, &value, io->data, kCompanionValues);
  return value;
}

template <class TModelIOInfo>
std::int64_t modelBytes(const TModelIOInfo& io) {
  return std::int64_t{io.width} * io.element_size;
}

// a × b × c, or nothing when the product leaves the 64-bit range.
std::optional<std::int64_t> checkedProduct(std::int64_t a, std::int64_t b, std::int64_t c) {
  std::int64_t ab = 0, abc = 0;
  if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) return std::nullopt;
  return abc;
}

std::string bytesText(const std::optional<std::int64_t>& bytes) {
  return bytes ? sizeText(*bytes) : "more than " + sizeText(std::numeric_limits<std::int64_t>::max());
}

// Checks that an image of the header's shape fits both its pixel buffer and the model's image
// port. Channels, width and height are positive (hasPixels). The header comes from whichever
// component wrote the image: byte counts beyond 64 bits and a negative row stride or buffer size
// are refused like any other header that does not fit.
void checkImageFits(const _IplImage& header, std::int64_t portBytes, const PortName& port) {
  const std::int64_t k = header.nChannels, w = header.width, h = header.height, s = header.widthStep;
  const std::optional<std::int64_t> bufferBytes = checkedProduct(k, s, h);
  if (s < w || !bufferBytes || *bufferBytes > header.imageSize || header.imageData == nullptr)
    refuse(port.text() + ": a planar image of " + sizeText(k) + " channels x " + sizeText(h) + " rows x " + sizeText(s) +
           " bytes per row (width " + sizeText(w) + ") needs " + bytesText(bufferBytes) +
           " bytes, its pixel buffer holds " + sizeText(header.imageData ? header.imageSize : 0));
  const std::optional<std::int64_t> imageBytes = checkedProduct(k, w, h);
  if (!imageBytes || *imageBytes > portBytes)
    refuse(port.text() + ": an image of " + sizeText(k) + " x " + sizeText(w) + " x " + sizeText(h) + " = " +
           bytesText(imageBytes) + " bytes exceeds the model port's " + sizeText(portBytes) + " bytes");
}

bool hasPixels(const _IplImage& header) { return header.nChannels > 0 && header.height > 0 && header.width > 0; }

}  // namespace

void dodo_GaussianNoiseGenerator::processData(std::int64_t timestamp, DODO::ArrayView<DODO::InputElt<void>> elements) {
  readInputs(timestamp, elements);
  doSkModelStep();
  allocOutputBuffers_deferred();
  writeOutputs(timestamp);
}

void dodo_GaussianNoiseGenerator::readInputs(std::int64_t, DODO::ArrayView<const DODO::InputElt<void>> elements) {
  for (const DODO::InputElt<void>& element : elements) readInput(element, *m_inputInfoByInput.at(element.Input()));
}

void dodo_GaussianNoiseGenerator::readInput(const DODO::InputElt<void>& element, const ComponentInputInfo& info) {
  const std::int32_t n = element.VectorSize();
  const ModelInputInfo& data = *info.data_io;
  const PortName port{"Input", info.name};
  std::int32_t sizeValue = n;
  if (info.type_id == TypeID_IplImage) {
    const _IplImage& header = *element.DataAs<_IplImage>(0);
    const std::int32_t k = header.nChannels, w = header.width, h = header.height;
    if (hasPixels(header)) {
      checkImageFits(header, modelBytes(data), port);
      const unsigned char* pixels = reinterpret_cast<const unsigned char*>(header.imageData);
      unsigned char* model = static_cast<unsigned char*>(data.data);
      const std::int64_t s = header.widthStep;
      for (std::int64_t c = 0; c < k; ++c)
        for (std::int64_t y = 0; y < h; ++y)
          for (std::int64_t x = 0; x < w; ++x) model[c * w * h + x * h + y] = pixels[c * s * h + y * s + x];
    }
    const std::int32_t imageSize[kImageSizeValues] = {h, w};
    info.image_size_io->convert(TypeID_Int32, imageSize, info.image_size_io->data, kImageSizeValues);
    info.image_channel_seq_io->convert(TypeID_Int8, header.channelSeq, info.image_channel_seq_io->data,
                                       kImageChannelSeqValues);
  } else if (info.type_id == TypeID_Custom) {
    sizeValue = n / data.element_size;  // at least 1: the derivation refuses smaller records
    if (sizeValue < 0 || sizeValue > data.width)
      refuse(port.text() + ": " + sizeText(sizeValue) + " records of " + sizeText(data.element_size) +
             " bytes exceed the model port's width of " + sizeText(data.width));
    data.convert(TypeID_Custom, element.DataPointer(), data.data, static_cast<std::size_t>(sizeValue));
  } else {
    if (n < 0 || n > data.width)
      refuse(port.text() + ": a vector size of " + sizeText(n) + " exceeds the model port's width of " + sizeText(data.width));
    data.convert(info.type_id, element.DataPointer(), data.data, static_cast<std::size_t>(n));
  }
  companionToModel(info.size_io, TypeID_Int32, sizeValue);
  companionToModel(info.ts_io, TypeID_Int64, element.Timestamp());
  companionToModel(info.freq_io, TypeID_Int64, element.Frequency());
  companionToModel(info.qual_io, TypeID_Int32, element.Quality());
  companionToModel(info.misc1_io, TypeID_Int32, element.Misc1());
  companionToModel(info.misc2_io, TypeID_Int32, element.Misc2());
  companionToModel(info.misc3_io, TypeID_Int32, element.Misc3());
}

void dodo_GaussianNoiseGenerator::writeOutputs(std::int64_t timestamp) {
  for (const auto& [output, info] : m_outputInfoByOutput) {
    // Published when writeOutput returns; dropped unpublished when it throws.
    DODO::OutputGuard<void> guard(this, *output, true);
    writeOutput(timestamp, guard, *info);
  }
}

void dodo_GaussianNoiseGenerator::writeOutput(std::int64_t timestamp, DODO::OutputGuard<void>& guard,
                                              const ComponentOutputInfo& info) {
  DODOIOElt& element = *guard.Element();
  const ModelOutputInfo& data = *info.data_io;
  const PortName port{"Output", info.name};
  const std::int32_t n = companionFromModel<std::int32_t>(info.size_io, TypeID_Int32, data.width);
  element.VectorSize() = n;
  element.Timestamp() = companionFromModel<std::int64_t>(info.ts_io, TypeID_Int64, timestamp);
  element.Frequency() = companionFromModel<std::int64_t>(info.freq_io, TypeID_Int64, 0);
  element.Quality() = companionFromModel<std::int32_t>(info.qual_io, TypeID_Int32, 0);
  element.Misc1() = companionFromModel<std::int32_t>(info.misc1_io, TypeID_Int32, 0);
  element.Misc2() = companionFromModel<std::int32_t>(info.misc2_io, TypeID_Int32, 0);
  element.Misc3() = companionFromModel<std::int32_t>(info.misc3_io, TypeID_Int32, 0);

  if (info.type_id == TypeID_IplImage) {
    _IplImage& header = *DODO::GetIOElementPointer<_IplImage>(&element, 0, true);
    if (hasPixels(header)) {
      checkImageFits(header, modelBytes(data), port);
      const std::int64_t k = header.nChannels, w = header.width, h = header.height, s = header.widthStep;
      unsigned char* pixels = reinterpret_cast<unsigned char*>(header.imageData);
      const unsigned char* model = static_cast<const unsigned char*>(data.data);
      for (std::int64_t c = 0; c < k; ++c)
        for (std::int64_t y = 0; y < h; ++y)
          for (std::int64_t x = 0; x < w; ++x) pixels[c * s * h + y * s + x] = model[c * w * h + x * h + y];
    }
    element.VectorSize() = 0;
    return;
  }
  if (n < 0 || n > data.width)
    refuse(port.text() + ": a vector size of " + sizeText(n) + " from its size port lies outside 0 to the width of " +
           sizeText(data.width));
  unsigned char* items = DODO::GetIOElementPointer<unsigned char>(&element, 0, false);
  data.convert(info.type_id, items, data.data, static_cast<std::size_t>(n));
  if (info.type_id == TypeID_Custom) element.VectorSize() = data.element_size * n;
}

void dodo_GaussianNoiseGenerator::allocOutputBuffers_birth() {
  for (DODOOutput* output : m_outputs) {
    const ComponentOutputInfo& info = *m_outputInfoByOutput.at(output);
    const std::int32_t w = info.data_io->width;
    const std::int32_t s = info.data_io->element_size;
    const std::string head = "AllocOutputBuffer: " + info.name + ": ";
    if (info.type_id >= TypeID_Float64 && info.type_id <= TypeID_Uint64) {
      Report(head + sizeText(w) + " elements", DODO::ReportInformation);
      output->AllocOutputBuffer(w, true);
    } else if (info.type_id == TypeID_IplImage) {
      Report(head + "deferred", DODO::ReportInformation);
    } else if (info.type_id == TypeID_Custom) {
      const std::int32_t bytes = w * s;  // fits: the derivation refuses custom ports above 2^31-1 bytes
      Report(head + sizeText(w) + " elements x " + sizeText(s) + " bytes per element = " + sizeText(bytes) + " bytes",
             DODO::ReportInformation);
      output->AllocOutputBuffer(bytes, true);
    } else {
      refuse("AllocOutputBuffer: Unsupported Output Type [output_name:" + info.name + "] [type_id:" +
             sizeText(info.type_id) + "]");
    }
  }
}

void dodo_GaussianNoiseGenerator::allocOutputBuffers_deferred() {
  if (m_deferredBuffersAllocated) return;
  for (const auto& [output, info] : m_outputInfoByOutput) {
    if (info->type_id != TypeID_IplImage) continue;
    std::int32_t imageSize[kImageSizeValues] = {0, 0};  // height, width
    info->image_size_io->convert(TypeID_Int32, imageSize, info->image_size_io->data, kImageSizeValues);
    char channelSeq[kImageChannelSeqValues + 1] = {};
    info->image_channel_seq_io->convert(TypeID_Int8, channelSeq, info->image_channel_seq_io->data,
                                        kImageChannelSeqValues);
    const std::int32_t height = imageSize[0], width = imageSize[1];
    Report("AllocOutputBuffer: " + info->name + " [width:" + sizeText(width) + "] [height:" + sizeText(height) +
               "] [channel_seq:" + channelSeq + "]",
           DODO::ReportInformation);
    output->AllocOutputBufferIplImage(
        DODO::IplImageModel(width, height, channelSeq, DODO::IplDataOrderPlane, DODO::IplDepth8U, 8), false);
  }
  m_deferredBuffersAllocated = true;
}
