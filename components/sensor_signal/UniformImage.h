#pragma once
// Fills an image with one pixel value: the image generators' per-image work.

#include <cstdint>

#include "DODOIplImage.h"

namespace pellmora {

// Writes `pixel` (nChannels bytes, in the image's channel order) to each of the width pixels of
// every row, rows widthStep bytes apart from imageData. The row padding is left as it is.
// Precondition: an interleaved image of unsigned 8-bit channels whose header describes its own
// pixel block (as DODO::IplImageModel builds it). Any thread; touches only the image.
void FillUniformImage(const _IplImage& image, const std::uint8_t* pixel);

}  // namespace pellmora
