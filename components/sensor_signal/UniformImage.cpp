/*
 * Fills an interleaved 8-bit image with one pixel value. A multi-channel image is filled by
 * building its first row and copying that row to every other row; a single-channel image is filled
 * with one memset per row.
 */
#include "UniformImage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pellmora {

void FillUniformImage(const _IplImage& image, const std::uint8_t* pixel) {
    auto* const firstRow = reinterpret_cast<unsigned char*>(image.imageData);
    const std::size_t pixelBytes = static_cast<std::size_t>(image.nChannels);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * pixelBytes;
    const std::size_t stride = static_cast<std::size_t>(image.widthStep);
    const std::size_t rows = static_cast<std::size_t>(image.height);

    if (pixelBytes == 1) {
        for (std::size_t row = 0; row < rows; ++row) std::memset(firstRow + row * stride, pixel[0], rowBytes);
        return;
    }
    // The first row by doubling its filled part, then every other row as a copy of it.
    std::memcpy(firstRow, pixel, std::min(pixelBytes, rowBytes));
    // Each pass copies what is filled so far. With 3 channels and a width of 5, the filled part
    // grows from 3 to 6, 12, then 15 bytes.
    for (std::size_t filled = pixelBytes; filled < rowBytes;) {
        const std::size_t chunk = std::min(filled, rowBytes - filled);
        std::memcpy(firstRow + filled, firstRow, chunk);
        filled += chunk;
    }
    for (std::size_t row = 1; row < rows; ++row) std::memcpy(firstRow + row * stride, firstRow, rowBytes);
}

}  // namespace pellmora
