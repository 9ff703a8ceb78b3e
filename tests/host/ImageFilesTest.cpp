// The recorder's image files: exact PGM/PPM bytes, refused images, and the numbered files with
// their CSV.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <cstring>
#include <vector>

#include "ImageFiles.h"
#ifndef _WIN32
#include "ResourceLimit.h"
#endif

namespace {

// An image of the model's shape over its own pixel block.
struct TestImage {
    TestImage(int width, int height, const char* channelSeq, std::vector<unsigned char> bytes)
        : header(DODO::IplImageModel(width, height, channelSeq, DODO::IplDataOrderPixel, DODO::IplDepth8U, 8)),
          pixels(std::move(bytes)) {
        pixels.resize(static_cast<std::size_t>(header.imageSize), 0xEE);  // 0xEE: padding, never written
        header.imageData = reinterpret_cast<char*>(pixels.data());
        header.imageDataOrigin = header.imageData;
    }
    _IplImage header;
    std::vector<unsigned char> pixels;
};

std::string Netpbm(const _IplImage& image) {
    std::string out;
    std::string error;
    EXPECT_TRUE(dozeru::WriteNetpbm(out, image, error)) << error;
    return out;
}

std::string Text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WriteNetpbm, GreyRowsGoWithoutTheirPadding) {
    // 3 × 2, rows 8 bytes apart.
    TestImage image(3, 2, "GRAY", {1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 4, 5, 6});
    EXPECT_EQ(Netpbm(image.header), "P5\n3 2\n255\n" + Text({1, 2, 3, 4, 5, 6}));
}

TEST(WriteNetpbm, BgrPixelsAreReorderedToRgbAndRgbOnesAreNot) {
    // 2 × 2, rows of 6 bytes 8 apart.
    const std::vector<unsigned char> rows = {10, 20, 30, 11, 21, 31, 0xEE, 0xEE, 12, 22, 32, 13, 23, 33};
    TestImage bgr(2, 2, "BGR", rows);
    EXPECT_EQ(Netpbm(bgr.header), "P6\n2 2\n255\n" + Text({30, 20, 10, 31, 21, 11, 32, 22, 12, 33, 23, 13}));
    TestImage rgb(2, 2, "RGB", rows);
    EXPECT_EQ(Netpbm(rgb.header), "P6\n2 2\n255\n" + Text({10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}));
}

// Columns: what is wrong, how the header is spoiled, a fragment of the error.
struct RefusedCase {
    const char* name;
    void (*spoil)(_IplImage&);
    const char* error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class WriteNetpbmRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WriteNetpbmRefuses, WritesNothingAndSaysWhy) {
    TestImage image(4, 2, "BGR", {});
    GetParam().spoil(image.header);
    std::string out;
    std::string error;
    EXPECT_FALSE(dozeru::WriteNetpbm(out, image.header, error));
    EXPECT_EQ(out, "");
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WriteNetpbmRefuses,
    ::testing::Values(
        RefusedCase{"16-bit", [](_IplImage& h) { h.depth = 16; }, "only unsigned 8-bit channels"},
        RefusedCase{"planar", [](_IplImage& h) { h.dataOrder = DODO::IplDataOrderPlane; }, "only interleaved"},
        RefusedCase{"four channels", [](_IplImage& h) { h.nChannels = 4; }, "only one channel, or three"},
        RefusedCase{"unknown order", [](_IplImage& h) { std::memcpy(h.channelSeq, "GBR", 4); }, "order BGR or RGB"},
        RefusedCase{"no pixels", [](_IplImage& h) { h.imageData = nullptr; }, "no pixel data"},
        RefusedCase{"zero height", [](_IplImage& h) { h.height = 0; }, "no pixels"},
        RefusedCase{"short stride", [](_IplImage& h) { h.widthStep = 11; }, "stride is shorter than a row"},
        RefusedCase{"short data", [](_IplImage& h) { h.imageSize = 27; }, "pixel data is shorter than its rows"}));

class ImageSequence : public ::testing::Test {
protected:
    void SetUp() override {
        directory = std::filesystem::temp_directory_path() /
                    ("ImageFilesTest_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::filesystem::path directory;
};

TEST_F(ImageSequence, NumbersTheFilesBesideTheCsvAndRowsTheirHeaders) {
    dozeru::ImageSequenceWriter writer((directory / "cam.csv").string());
    TestImage grey(3, 2, "GRAY", {7, 7, 7, 0, 0, 0, 0, 0, 7, 7, 7});
    TestImage colour(1, 1, "BGR", {1, 2, 3});
    std::string error;
    ASSERT_TRUE(writer.Write(100, grey.header, error)) << error;
    ASSERT_TRUE(writer.Write(-5, colour.header, error)) << error;
    EXPECT_EQ(writer.Count(), 2u);

    EXPECT_EQ(FileText(directory / "cam_000000.pgm"), "P5\n3 2\n255\n" + Text({7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(FileText(directory / "cam_000001.ppm"), "P6\n1 1\n255\n" + Text({3, 2, 1}));
    EXPECT_EQ(FileText(directory / "cam.csv"),
              "timestamp,file,width,height,channels,channel_seq,width_step,image_size\n"
              "100,cam_000000.pgm,3,2,1,GRAY,8,16\n"
              "-5,cam_000001.ppm,1,1,3,BGR,8,8\n");
}

TEST_F(ImageSequence, AnUnsupportedImageLeavesNoFileNorRowAndKeepsTheNumbering) {
    dozeru::ImageSequenceWriter writer((directory / "cam.csv").string());
    TestImage image(2, 1, "GRAY", {9, 9});
    image.header.depth = 16;
    std::string error;
    EXPECT_FALSE(writer.Write(1, image.header, error));
    EXPECT_FALSE(std::filesystem::exists(directory / "cam_000000.pgm"));
    image.header.depth = DODO::IplDepth8U;
    ASSERT_TRUE(writer.Write(2, image.header, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(directory / "cam_000000.pgm"));
    EXPECT_EQ(FileText(directory / "cam.csv"),
              "timestamp,file,width,height,channels,channel_seq,width_step,image_size\n"
              "2,cam_000000.pgm,2,1,1,GRAY,8,8\n");
}

TEST_F(ImageSequence, AnUnwritableCsvIsRefusedAtConstruction) {
    EXPECT_THROW(dozeru::ImageSequenceWriter((directory / "missing" / "cam.csv").string()), std::runtime_error);
}

// A full disk, as /dev/full behind the next numbered file: the error names the file and the cause.
#ifdef __linux__  // /dev/full
TEST_F(ImageSequence, AWriteErrorNamesItsCause) {
    dozeru::ImageSequenceWriter writer((directory / "cam.csv").string());
    std::filesystem::create_symlink("/dev/full", directory / "cam_000000.pgm");
    TestImage image(2, 1, "GRAY", {9, 9});
    std::string error;
    EXPECT_FALSE(writer.Write(1, image.header, error));
    EXPECT_EQ(error, "cannot write " + (directory / "cam_000000.pgm").string() + ": No space left on device");
}
#endif

// Regression: after an image write that failed, the recording went on: the next image that fitted
// took the failed one's number (the error then named a file holding a later image), and a later
// failure went unreported. Now the first failed write ends the recording: the files on disk are
// the CSV's rows, and every later image is refused, even one that would fit. Columns: the case;
// what stands in the way of the second image; the second image's side in pixels.
TEST_F(ImageSequence, AFailedImageWriteEndsTheRecording) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder)> obstruct;
        int side;
        const char* cause;
    };
    std::vector<Case> cases{
        {"a folder at its name",
         [](const std::filesystem::path& folder) { std::filesystem::create_directory(folder / "cam_000001.pgm"); }, 2,
         ""},
    };
#ifndef _WIN32
    // A write past the limit fails with EFBIG (SIGXFSZ ignored, as dozeru does) and leaves a cut file.
    std::signal(SIGXFSZ, SIG_IGN);
    const pellmora::test::ResourceLimit fileSize(RLIMIT_FSIZE, 1000);  // a 100 x 100 image does not fit
    cases.push_back({"beyond the file size limit", [](const std::filesystem::path&) {}, 100, ": File too large"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = directory / c.name;
        std::filesystem::create_directory(folder);
        dozeru::ImageSequenceWriter writer((folder / "cam.csv").string());
        const TestImage small(2, 1, "GRAY", {9, 9});
        const TestImage second(c.side, c.side, "GRAY", {});
        std::string error;
        ASSERT_TRUE(writer.Write(1, small.header, error)) << error;
        c.obstruct(folder);
        EXPECT_FALSE(writer.Write(2, second.header, error));
        EXPECT_EQ(error.rfind("cannot write " + (folder / "cam_000001.pgm").string() + c.cause, 0), 0u) << error;
        EXPECT_FALSE(writer.Write(3, small.header, error));
        EXPECT_EQ(error, "cannot write " + (folder / "cam.csv").string() +
                             ": the recording ended at an earlier failed write");
        EXPECT_EQ(writer.Count(), 1u);
        EXPECT_FALSE(std::filesystem::is_regular_file(folder / "cam_000001.pgm")) << "a cut image stayed";
        EXPECT_FALSE(std::filesystem::exists(folder / "cam_000002.pgm"));
        EXPECT_EQ(FileText(folder / "cam.csv"),
                  "timestamp,file,width,height,channels,channel_seq,width_step,image_size\n"
                  "1,cam_000000.pgm,2,1,1,GRAY,8,8\n");
    }
}

// Images of an earlier recording to the same CSV would mix with the new ones: they go; files
// that only look alike stay.
TEST_F(ImageSequence, RemovesTheNumberedImagesOfAnEarlierRecording) {
    const std::vector<std::string> earlier{"cam_000000.pgm", "cam_000012.ppm", "cam_1234567.pgm"};
    const std::vector<std::string> others{"cam_12.pgm", "cam_000000.png", "camera_000000.pgm", "cam_00000x.pgm"};
    for (const auto& names : {earlier, others})
        for (const std::string& name : names) std::ofstream(directory / name) << "P5\n";
    std::filesystem::create_directory(directory / "cam_000001.pgm");

    dozeru::ImageSequenceWriter writer((directory / "cam.csv").string());
    for (const std::string& name : earlier) EXPECT_FALSE(std::filesystem::exists(directory / name)) << name;
    for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(directory / name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(directory / "cam_000001.pgm")) << "only regular files are removed";
}

}  // namespace
