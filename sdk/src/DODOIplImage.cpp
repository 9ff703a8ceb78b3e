// Image headers and the image buffers of an output's FIFO.
#include "DODOIplImage.h"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "DODOOutput.h"
#include "DODOOutputRing.h"

namespace DODO {

namespace {

struct Shape {
    int channels;
    std::uint64_t widthStep;
    std::uint64_t imageSize;
};

int ChannelCount(const char* channelSeq) {
    if (channelSeq == nullptr) return 0;
    if (std::strncmp(channelSeq, "GRAY", 4) == 0) return 1;
    int count = 0;
    while (count < 4 && channelSeq[count] != '\0') ++count;
    return count;
}

// Up to four characters of `text`, zero-padded (no terminator when all four are used).
void CopyCode(char (&code)[4], const char* text) {
    for (std::size_t i = 0; i < sizeof code; ++i) code[i] = *text != '\0' ? *text++ : '\0';
}

bool IsSupportedDepth(int depth) {
    const unsigned bits = static_cast<unsigned>(depth) & ~static_cast<unsigned>(IplDepthSign);
    return bits == 1 || bits == 8 || bits == 16 || bits == 32 || bits == 64;
}

// The shape's sizes, false when it is invalid or its pixel bytes exceed INT_MAX. Every product
// stays far inside 64 bits: a row holds at most 2^31 × 4 × 64 bits.
bool Measure(int width, int height, const char* channelSeq, int dataOrder, int depth, int align, Shape& shape) {
    shape.channels = ChannelCount(channelSeq);
    if (width < 1 || height < 1 || shape.channels < 1) return false;
    if (dataOrder != IplDataOrderPixel && dataOrder != IplDataOrderPlane) return false;
    if (!IsSupportedDepth(depth) || align < 1 || (align & (align - 1)) != 0) return false;
    const std::uint64_t bits = static_cast<unsigned>(depth) & ~static_cast<unsigned>(IplDepthSign);
    const std::uint64_t rowChannels = dataOrder == IplDataOrderPixel ? static_cast<std::uint64_t>(shape.channels) : 1;
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * rowChannels * bits + 7) / 8;
    const std::uint64_t alignment = static_cast<std::uint64_t>(align);
    shape.widthStep = (rowBytes + alignment - 1) / alignment * alignment;
    const std::uint64_t planes = dataOrder == IplDataOrderPlane ? static_cast<std::uint64_t>(shape.channels) : 1;
    const std::uint64_t rows = static_cast<std::uint64_t>(height) * planes;
    if (shape.widthStep > static_cast<std::uint64_t>(INT_MAX) / rows) return false;
    shape.imageSize = shape.widthStep * rows;
    return true;
}

}  // namespace

bool IplImageFits(int width, int height, const char* channelSeq, int dataOrder, int depth, int align) {
    Shape shape;
    return Measure(width, height, channelSeq, dataOrder, depth, align, shape);
}

_IplImage IplImageModel(int width, int height, const char* channelSeq, int dataOrder, int depth, int align) {
    Shape shape;
    if (!Measure(width, height, channelSeq, dataOrder, depth, align, shape))
        throw std::invalid_argument("IplImageModel: no valid image header for this shape");
    _IplImage image{};
    image.nSize = static_cast<int>(sizeof(_IplImage));
    image.nChannels = shape.channels;
    image.depth = depth;
    const char* colorModel = shape.channels == 1 ? "GRAY" : shape.channels == 4 ? "RGBA" : "RGB";
    CopyCode(image.colorModel, colorModel);
    CopyCode(image.channelSeq, channelSeq);
    image.dataOrder = dataOrder;
    image.origin = IplOriginTopLeft;
    image.align = align;
    image.width = width;
    image.height = height;
    image.imageSize = static_cast<int>(shape.imageSize);
    image.widthStep = static_cast<int>(shape.widthStep);
    return image;
}

}  // namespace DODO

void DODOOutput::AllocOutputBufferIplImage(const _IplImage& model, bool) {
    // Each slot holds the header, then the pixels. The header's 144 bytes keep the pixels at the
    // 16-byte alignment of the block, enough for any row alignment the header asks for up to 16.
    constexpr std::size_t pixelOffset = sizeof(_IplImage);
    static_assert(pixelOffset % 16 == 0, "pixels follow the header at a 16-byte boundary");
    const std::size_t pixelBytes = model.imageSize > 0 ? static_cast<std::size_t>(model.imageSize) : 0;
    m_ring->AllocateRaw(pixelOffset + pixelBytes, 1, [model](unsigned char* storage) {
        _IplImage header = model;
        header.imageData = reinterpret_cast<char*>(storage + pixelOffset);
        header.imageDataOrigin = header.imageData;
        std::memcpy(storage, &header, sizeof header);
    });
}
