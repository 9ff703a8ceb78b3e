// Image elements: the header layout, the image model's strides and sizes, and the image buffers
// of an output's FIFO.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "DODOGuards.h"
#include "DODOIplImage.h"
#include "DozeruEngine.h"
#include "DozeruHostModules.h"

namespace {

// Pins the offsets of the header fields that users of the shared layout rely on. The last check
// ties the engine's item size for the image type to sizeof, so an element that stores a header
// reserves exactly its bytes.
TEST(IplImageHeader, HasTheX8664FieldOffsetsOfThePublishedLayout) {
    EXPECT_EQ(offsetof(_IplImage, nSize), 0u);
    EXPECT_EQ(offsetof(_IplImage, depth), 16u);
    EXPECT_EQ(offsetof(_IplImage, colorModel), 20u);
    EXPECT_EQ(offsetof(_IplImage, channelSeq), 24u);
    EXPECT_EQ(offsetof(_IplImage, dataOrder), 28u);
    EXPECT_EQ(offsetof(_IplImage, width), 40u);
    EXPECT_EQ(offsetof(_IplImage, height), 44u);
    EXPECT_EQ(offsetof(_IplImage, roi), 48u);
    EXPECT_EQ(offsetof(_IplImage, tileInfo), 72u);
    EXPECT_EQ(offsetof(_IplImage, imageSize), 80u);
    EXPECT_EQ(offsetof(_IplImage, imageData), 88u);
    EXPECT_EQ(offsetof(_IplImage, widthStep), 96u);
    EXPECT_EQ(offsetof(_IplImage, BorderMode), 100u);
    EXPECT_EQ(offsetof(_IplImage, BorderConst), 116u);
    EXPECT_EQ(offsetof(_IplImage, imageDataOrigin), 136u);
    EXPECT_EQ(DODO::ItemSize(DODO::TypeIplImage), sizeof(_IplImage));
}

// Columns: width, height, channel sequence, data order, depth, align; expected channels, colour
// model, widthStep and imageSize.
struct ModelCase {
    int width;
    int height;
    const char* channelSeq;
    int dataOrder;
    int depth;
    int align;
    // The remaining fields are what IplImageModel must produce for the shape given above them.
    int channels;
    std::string colorModel;
    int widthStep;
    int imageSize;
};

// Lets gtest name a failing case by its shape instead of dumping its bytes.
void PrintTo(const ModelCase& c, std::ostream* out) {
    *out << c.width << " x " << c.height << " " << c.channelSeq << " order " << c.dataOrder << " depth " << c.depth
         << " align " << c.align;
}

class IplImageModelCases : public ::testing::TestWithParam<ModelCase> {};

TEST_P(IplImageModelCases, RoundsTheRowUpToTheAlignment) {
    const ModelCase& c = GetParam();
    // Fits is asserted first, so a shape the model would refuse fails here with a plain assertion
    // rather than an escaping exception.
    ASSERT_TRUE(DODO::IplImageFits(c.width, c.height, c.channelSeq, c.dataOrder, c.depth, c.align));
    const _IplImage image = DODO::IplImageModel(c.width, c.height, c.channelSeq, c.dataOrder, c.depth, c.align);
    EXPECT_EQ(image.nSize, 144);
    EXPECT_EQ(image.ID, 0);
    EXPECT_EQ(image.nChannels, c.channels);
    EXPECT_EQ(image.depth, c.depth);
    // colorModel and channelSeq are four-character arrays that need not end in a null, so strnlen
    // bounds the read to 4.
    EXPECT_EQ(std::string(image.colorModel, strnlen(image.colorModel, 4)), c.colorModel);
    EXPECT_EQ(std::string(image.channelSeq, strnlen(image.channelSeq, 4)), c.channelSeq);
    EXPECT_EQ(image.dataOrder, c.dataOrder);
    EXPECT_EQ(image.origin, 0);
    EXPECT_EQ(image.align, c.align);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.widthStep, c.widthStep);
    EXPECT_EQ(image.imageSize, c.imageSize);
    // The model only describes a shape: it sets no ROI and points at no pixels, and buffers fill
    // these in later.
    EXPECT_EQ(image.roi, nullptr);
    EXPECT_EQ(image.imageData, nullptr);
    EXPECT_EQ(image.imageDataOrigin, nullptr);
}

// widthStep is the row's bytes rounded up to align, and imageSize is widthStep times the rows,
// times the planes in planar order. For example, 100 BGR pixels at depth 8 take 300 bytes, which
// rounds to 304 for align 8, and 3 rows give 912. The planar 10 x 2 BGR case rounds 10 bytes to 12
// for align 4 and holds 3 planes of 2 rows, 72 bytes. Depth 1 packs 9 pixels into 2 bytes, which
// rounds to 4.
INSTANTIATE_TEST_SUITE_P(
    Shapes, IplImageModelCases,
    ::testing::Values(ModelCase{100, 3, "GRAY", 0, 8, 8, 1, "GRAY", 104, 312},
                      ModelCase{100, 3, "BGR", 0, 8, 8, 3, "RGB", 304, 912},
                      ModelCase{640, 480, "GRAY", 0, 8, 8, 1, "GRAY", 640, 307200},
                      ModelCase{5, 2, "BGRA", 0, 8, 4, 4, "RGBA", 20, 40},
                      ModelCase{10, 2, "BGR", 1, 8, 4, 3, "RGB", 12, 72},        // planar: 3 planes of 2 rows
                      ModelCase{3, 2, "GRAY", 0, 16, 8, 1, "GRAY", 8, 16},
                      ModelCase{9, 1, "GRAY", 0, 1, 4, 1, "GRAY", 4, 4},         // 9 bits: 2 bytes
                      ModelCase{3, 1, "GRAY", 0, DODO::IplDepthSign | 32, 8, 1, "GRAY", 16, 16}));

// Columns: a shape that has no valid header.
struct RefusedCase {
    int width;
    int height;
    const char* channelSeq;
    int dataOrder;
    int depth;
    int align;
    const char* why;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.why; }

class IplImageRefusedShapes : public ::testing::TestWithParam<RefusedCase> {};

// Both entry points must agree: Fits returns false exactly for the shapes on which the model
// throws invalid_argument.
TEST_P(IplImageRefusedShapes, DoNotFitAndTheModelThrows) {
    const RefusedCase& c = GetParam();
    EXPECT_FALSE(DODO::IplImageFits(c.width, c.height, c.channelSeq, c.dataOrder, c.depth, c.align));
    EXPECT_THROW(DODO::IplImageModel(c.width, c.height, c.channelSeq, c.dataOrder, c.depth, c.align),
                 std::invalid_argument);
}

// The last two rows test the size limit. 46341 squared is 2147488281, just over 2^31 - 1. The
// final row's product is far larger, so the check must refuse it without its own arithmetic
// wrapping round to a size that seems to fit.
INSTANTIATE_TEST_SUITE_P(
    Shapes, IplImageRefusedShapes,
    ::testing::Values(RefusedCase{0, 1, "GRAY", 0, 8, 8, "zero width"},
                      RefusedCase{1, -1, "GRAY", 0, 8, 8, "negative height"},
                      RefusedCase{1, 1, "", 0, 8, 8, "no channel"},
                      RefusedCase{1, 1, nullptr, 0, 8, 8, "no channel sequence"},
                      RefusedCase{1, 1, "GRAY", 2, 8, 8, "unknown data order"},
                      RefusedCase{1, 1, "GRAY", 0, 12, 8, "unsupported depth"},
                      RefusedCase{1, 1, "GRAY", 0, 8, 6, "alignment not a power of two"},
                      RefusedCase{1, 1, "GRAY", 0, 8, 0, "alignment 0"},
                      RefusedCase{46341, 46341, "GRAY", 0, 8, 8, "pixel bytes beyond 2^31 - 1"},
                      RefusedCase{2147483647, 2147483647, "BGRA", 1, 64, 8, "far beyond, no overflow"}));

// Each FIFO element holds a copy of the model header followed by its own pixel block. The 10 x 3
// BGR model gives rows of 30 bytes, rounded to 32, and 96 bytes in all.
TEST(IplImageOutputBuffers, EveryElementHoldsAHeaderCopyPointingAtItsOwnPixels) {
    dozeru::Engine engine;
    dozeru::HostSource& source = engine.AddSource("images", DODO::TypeIplImage, 1);
    engine.Start();
    const _IplImage model = DODO::IplImageModel(10, 3, "BGR", DODO::IplDataOrderPixel, DODO::IplDepth8U, 8);
    source.Out().AllocOutputBufferIplImage(model, false);

    std::vector<char*> pixelBlocks;
    for (int k = 0; k < 3; ++k) {
        DODOIOElt* element = source.StartWriting(source.Out());
        ASSERT_NE(element, nullptr);
        // BufferSize counts items, and an element of this output holds one image.
        EXPECT_EQ(element->BufferSize(), 1);
        const _IplImage& header = *DODO::GetIOElementPointer<_IplImage>(element, 0, true);
        EXPECT_EQ(header.width, 10);
        EXPECT_EQ(header.widthStep, 32);
        EXPECT_EQ(header.imageSize, 96);
        // The pixels start right after the header inside the element's data, and the origin
        // pointer equals the data pointer.
        EXPECT_EQ(header.imageData, static_cast<char*>(element->Data()) + sizeof(_IplImage));
        EXPECT_EQ(header.imageDataOrigin, header.imageData);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(header.imageData) % 16, 0u);
        // A fresh pixel block must start zeroed in every byte.
        for (int i = 0; i < header.imageSize; ++i) ASSERT_EQ(header.imageData[i], 0) << "byte " << i;
        pixelBlocks.push_back(header.imageData);
        // Marks one item as written before the element is handed back, so readers receive the
        // image.
        element->VectorSize() = 1;
        source.StopWriting(element, false);
    }
    // Three writes use three slots, so each slot must carry a pixel block of its own rather than
    // share one.
    EXPECT_NE(pixelBlocks[0], pixelBlocks[1]);
    EXPECT_NE(pixelBlocks[1], pixelBlocks[2]);
    engine.Stop();
}

}  // namespace
