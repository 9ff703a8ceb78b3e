// Recorders over file calls that fail as only some devices and filesystems do: a write that makes
// no progress, a close that reports a delayed write error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DODOIplImage.h"
#include "DODOTypes.h"
#include "DozeruEngine.h"
#include "DozeruRun.h"
#include "ImageFiles.h"
#include "ImageRecorder.h"
#include "Recorders.h"

namespace pellmora::test {
namespace {

// What the injected calls do. Set before a recorder writes, read after it closed.
struct Injected {
    std::size_t writeBudget = SIZE_MAX;  // bytes that writes take in all; then a write returns 0
    int zeroWrites = 0;                  // writes that returned 0
    int closeError = 0;                  // errno of a close that fails after closing; 0: none
};
Injected injected;

// At most 100 writes return 0, then one fails with EPROTO: a recorder that keeps trying fails
// the test instead of hanging it.
ssize_t BudgetedWrite(int file, const void* data, std::size_t bytes) {
    if (injected.writeBudget == 0) {
        if (++injected.zeroWrites <= 100) return 0;
        errno = EPROTO;
        return -1;
    }
    const std::size_t taken = std::min(bytes, injected.writeBudget);
    const auto count = ::write(file, data, static_cast<unsigned>(taken));
    if (count > 0) injected.writeBudget -= static_cast<std::size_t>(count);
    return count;
}

int FailingClose(int file) {
    ::close(file);
    if (injected.closeError == 0) return 0;
    errno = injected.closeError;
    return -1;
}

const dozeru::FileCalls InjectedCalls{BudgetedWrite, FailingClose};

class RecorderFileTest : public ::testing::Test {
protected:
    void SetUp() override { injected = Injected{}; }
    ScratchFolder folder;
};

// Regression: a write that returned 0 for a non-empty request was tried again and again, at
// 100 % CPU, and a stop signal did not end it. Now it ends the recording like a failed write:
// the file at its last whole row, the count of the rows in it, the message.
TEST_F(RecorderFileTest, AWriteThatMakesNoProgressEndsTheRecordingAtItsLastWholeRow) {
    const std::string path = folder / "out/r.csv";
    injected.writeBudget = 7;  // "1,1,10\n" and nothing of the next row
    dozeru::Recorder recorder(path, InjectedCalls);
    {
        dozeru::Engine engine;
        dozeru::HostSource& source = engine.AddSource("source", DODO::TypeFloat64, 1);
        recorder.Attach(engine.AddProbe("recorder", source.Out()));
        engine.Start();
        for (const double value : {10.0, 20.0, 30.0}) source.Write(1, &value, 1);
        ASSERT_TRUE(engine.WaitUntilIdle(std::chrono::seconds(10)));
        engine.Stop();
    }
    std::string error;
    EXPECT_FALSE(recorder.Close(error));
    EXPECT_EQ(error, "cannot write " + path + ": " + std::strerror(EIO));
    EXPECT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(ReadFile(path), "1,1,10\n");
}

// Regression: the image files were written through a C++ stream, which tries a write that takes
// nothing again without end. Now such a write ends the image recording like any failed write:
// the image removed, the CSV at its last whole row.
TEST_F(RecorderFileTest, AnImageWriteThatMakesNoProgressEndsTheImageRecording) {
    const std::string csv = folder / "cam.csv";
    const std::string header = "timestamp,file,width,height,channels,channel_seq,width_step,image_size\n";
    injected.writeBudget = header.size() + 5;  // the CSV's header, then 5 bytes of the image's "P5\n2 1\n255\n"
    dozeru::ImageSequenceWriter writer(csv, InjectedCalls);
    _IplImage image = DODO::IplImageModel(2, 1, "GRAY", DODO::IplDataOrderPixel, DODO::IplDepth8U, 8);
    char pixels[8] = {9, 9};
    image.imageData = pixels;
    std::string error;
    EXPECT_FALSE(writer.Write(1, image, error));
    const std::string imagePath = folder / "cam_000000.pgm";
    EXPECT_EQ(error, "cannot write " + imagePath + ": " + std::strerror(EIO));
    EXPECT_EQ(writer.Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(imagePath));
    EXPECT_EQ(ReadFile(csv), header);
}

// Regression: the image recorder left its CSV to be closed by its destructor, after the summary,
// so that a close that failed went unreported (status 0, "0 errors"). Now each recorder's Close
// reports it, as a failed write. Columns: the recorder; how it is opened on a path.
TEST_F(RecorderFileTest, ACloseThatFailsIsReportedByEveryRecorder) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<dozeru::OutputRecorder>(const std::string&)> open;
    };
    const std::vector<Case> cases{
        {"rows", [](const std::string& path) { return std::make_unique<dozeru::Recorder>(path, InjectedCalls); }},
        {"images", [](const std::string& path) { return std::make_unique<dozeru::ImageRecorder>(path, InjectedCalls); }},
    };
    injected.closeError = ENOSPC;
    for (const Case& c : cases) {
        const std::string path = folder / (std::string(c.name) + ".csv");
        const std::unique_ptr<dozeru::OutputRecorder> recorder = c.open(path);
        std::string error;
        EXPECT_FALSE(recorder->Close(error)) << c.name;
        EXPECT_EQ(error, "cannot write " + path + ": " + std::strerror(ENOSPC)) << c.name;
    }
}

}  // namespace
}  // namespace pellmora::test
