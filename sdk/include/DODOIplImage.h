#pragma once
// Image elements (type code 0x20): the IplImage header in the layout OpenCV publishes for its C
// image type, x86-64 (natural alignment, 144 bytes), and the model header an output's image
// buffers are laid out from. An image element's item 0 is this header; its imageData points at
// the pixels, rows widthStep bytes apart.

#include <cstdint>

struct _IplROI;
struct _IplTileInfo;

struct _IplImage {
    int nSize;               // bytes of this header
    int ID;                  // version, 0
    int nChannels;           // channels per pixel, 1 to 4
    int alphaChannel;        // unused, 0
    int depth;               // bits per channel; signed depths add DODO::IplDepthSign
    char colorModel[4];      // "GRAY", "RGB", "RGBA"
    char channelSeq[4];      // "GRAY", "BGR", "BGRA", ...; not 0-terminated when all four are used
    int dataOrder;           // DODO::IplDataOrderPixel or DODO::IplDataOrderPlane
    int origin;              // 0 top-left, 1 bottom-left
    int align;               // row alignment in bytes
    int width;               // pixels
    int height;              // pixels
    _IplROI* roi;            // null: the whole image
    _IplImage* maskROI;      // null
    void* imageId;           // null
    _IplTileInfo* tileInfo;  // null
    int imageSize;           // bytes of pixel data
    char* imageData;         // first pixel byte
    int widthStep;           // bytes from one row to the next
    int BorderMode[4];       // unused, 0
    int BorderConst[4];      // unused, 0
    char* imageDataOrigin;   // start of the pixel block
};

static_assert(sizeof(_IplImage) == 144, "the IplImage header is 144 bytes on x86-64");

namespace DODO {

constexpr int IplDepth8U = 8;  // unsigned 8-bit channels
constexpr int IplDepthSign = static_cast<int>(0x80000000u);
constexpr int IplDataOrderPixel = 0;  // interleaved: the channels of one pixel side by side
constexpr int IplDataOrderPlane = 1;  // planar: one plane per channel, each height rows
constexpr int IplOriginTopLeft = 0;

// Whether IplImageModel can build a header for this shape: width and height from 1; a channel
// sequence of one to four letters ("GRAY" counts as one channel); data order pixel or plane;
// depth 1, 8, 16, 32 or 64 bits (signed or not); align a power of two; and pixel bytes that fit
// the header's int fields.
bool IplImageFits(int width, int height, const char* channelSeq, int dataOrder, int depth, int align);

// The header of an image of that shape, without pixels (imageData and imageDataOrigin null).
// widthStep is a row's bytes (width × channels × depth bits / 8, width × depth bits / 8 per plane
// when planar) rounded up to `align`; imageSize is widthStep × height, times the channels when
// planar. Precondition: IplImageFits with the same arguments; otherwise throws
// std::invalid_argument.
_IplImage IplImageModel(int width, int height, const char* channelSeq, int dataOrder, int depth, int align);

}  // namespace DODO
