// StaticImageGenerator through the loaded package: image headers and pixels, the properties
// Dynamic creates, range errors, refused sizes, brightness changes while running, and the
// absolute wake schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "DODOGuards.h"
#include "DODOIplImage.h"
#include "PackageFixture.h"
#include "PhysicalMemory.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An image as the probe saw it: element fields, the header, and a copy of its pixel block.
struct CapturedImage {
    std::int64_t timestamp;
    std::int64_t timeOfIssue;
    std::int32_t vectorSize;
    std::int32_t bufferSize;
    _IplImage header;
    Bytes pixels;  // imageSize bytes, rows widthStep apart

    Bytes Row(int y) const {
        const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(y) * header.widthStep;
        return Bytes(begin, begin + static_cast<std::ptrdiff_t>(header.width) * header.nChannels);
    }
    std::string ChannelSeq() const { return std::string(header.channelSeq, strnlen(header.channelSeq, 4)); }
};

// Copies every image element a probe reads; the element's pixels live only while it is held.
class ImageCollector {
public:
    // `beforeCopy`, when set, runs on the probe's thread with the image's index before the copy.
    void Attach(dozeru::HostProbe& probe, std::function<void(std::size_t)> beforeCopy = {}) {
        probe.SetCallback([this, beforeCopy](DODOIOElt& element) {
            if (beforeCopy) beforeCopy(Count());
            const _IplImage& header = *DODO::GetIOElementPointer<_IplImage>(&element, 0, true);
            CapturedImage image{element.Timestamp(), element.TimeOfIssue(), element.VectorSize(),
                                element.BufferSize(), header, {}};
            if (header.imageData) image.pixels.assign(header.imageData, header.imageData + header.imageSize);
            std::lock_guard<std::mutex> lock(m_lock);
            m_images.push_back(std::move(image));
            m_arrived.notify_all();
        });
    }
    std::size_t Count() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_images.size();
    }
    std::vector<CapturedImage> Images() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_images;
    }
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_arrived.wait_for(lock, timeout, [&] { return m_images.size() >= count; });
    }
    // Waits until `count` images issued after engine time `time` have arrived.
    bool WaitForIssuedAfter(std::int64_t time, std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(m_lock);
        const auto issuedAfter = [time](const CapturedImage& image) { return image.timeOfIssue > time; };
        return m_arrived.wait_for(lock, timeout, [&] {
            return std::count_if(m_images.begin(), m_images.end(), issuedAfter) >= std::ptrdiff_t(count);
        });
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_arrived;
    std::vector<CapturedImage> m_images;
};

class StaticImageDiagram : public pellmora::test::DiagramTest {
protected:
    // The probe's thread writes into the collector: stop it before the collector goes.
    ~StaticImageDiagram() override { engine.Stop(); }

    // A generator "gen" of the given format whose images the collector copies.
    void Build(const std::string& format = "GRAY") {
        gen = &Add("StaticImageGenerator", "gen");
        Set(*gen, "image_format", format);
        probe = &Probe(*gen, "Image");
    }
    void Collect(std::function<void(std::size_t)> beforeCopy = {}) { images.Attach(*probe, std::move(beforeCopy)); }
    // Starts a collected 4 x 2 grey generator of brightness 10, an image every 20 ms.
    void StartSmallGrey() {
        Build();
        Set(*gen, "X_pixels", "4");
        Set(*gen, "Y_pixels", "2");
        Set(*gen, "pPeriod", "20000");
        Set(*gen, "Brightness", "10");
        Collect();
        engine.Start();
    }
    void ExpectImages(std::size_t count) {
        ASSERT_TRUE(images.WaitForCount(count, Timeout)) << images.Count() << " of " << count << " images";
    }
    void ExpectStoppedWith(const std::string& text) {
        ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
        EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"gen"});
        EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, "component gen: " + text)) << text;
    }
    std::vector<std::string> OwnPropertyNames() const {
        static const std::vector<std::string> standard = {"threaded", "priority", "autoStart", "componentModelVersion",
                                                          "primaryThreadID"};
        std::vector<std::string> names;
        for (const auto& property : gen->Properties())
            if (std::find(standard.begin(), standard.end(), property->ShortName()) == standard.end())
                names.emplace_back(property->ShortName());
        return names;
    }

    DODOComponent* gen = nullptr;
    dozeru::HostProbe* probe = nullptr;
    ImageCollector images;
};

TEST_F(StaticImageDiagram, DefaultsGiveA640By480GreyImageOfZerosEveryTenthOfASecondTheFirstAtOnce) {
    Build();
    Collect();
    engine.Start();
    ExpectImages(3);
    const auto all = images.Images();
    for (std::size_t k = 0; k < 3; ++k) {
        const CapturedImage& image = all[k];
        EXPECT_EQ(image.vectorSize, 1);
        EXPECT_EQ(image.bufferSize, 1);
        EXPECT_EQ(image.header.nSize, 144);
        EXPECT_EQ(image.header.width, 640);
        EXPECT_EQ(image.header.height, 480);
        EXPECT_EQ(image.header.nChannels, 1);
        EXPECT_EQ(image.header.depth, DODO::IplDepth8U);
        EXPECT_EQ(image.ChannelSeq(), "GRAY");
        EXPECT_EQ(image.header.widthStep, 640);
        EXPECT_EQ(image.pixels, Bytes(640 * 480, 0));
        // Wake times are absolute engine times k × 100000 µs: never early.
        EXPECT_GE(image.timeOfIssue, static_cast<std::int64_t>(k) * 100000) << "image " << k;
    }
    EXPECT_LE(all[0].timestamp, all[1].timestamp);
    EXPECT_LE(all[1].timestamp, all[2].timestamp);
}

// The first wake time is 0: with a period of half an hour, the first image still comes at once.
TEST_F(StaticImageDiagram, TheFirstImageComesAtOnce) {
    Build();
    Set(*gen, "pPeriod", "1800000000");
    Collect();
    engine.Start();
    ExpectImages(1);
}

TEST_F(StaticImageDiagram, DynamicCreatesTheValuePropertiesOfTheFormat) {
    Build("GRAY");
    EXPECT_EQ(OwnPropertyNames(), (std::vector<std::string>{"X_pixels", "Y_pixels", "pPeriod", "image_format",
                                                            "Brightness"}));
    Set(*gen, "image_format", "RGB");
    EXPECT_EQ(OwnPropertyNames(),
              (std::vector<std::string>{"X_pixels", "Y_pixels", "pPeriod", "image_format", "Red", "Green", "Blue"}));
}

// Columns: format, width, height, value properties, expected row stride, channel sequence and
// the bytes of one pixel.
struct LayoutCase {
    std::string format;
    int width;
    int height;
    std::vector<std::pair<std::string, std::string>> values;
    int widthStep;
    std::string channelSeq;
    Bytes pixel;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.format << " " << c.width << " x " << c.height;
}

class StaticImageLayout : public StaticImageDiagram, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StaticImageLayout, RowsAreOneStrideApartAndHoldWidthPixelsOfTheValue) {
    const LayoutCase& c = GetParam();
    Build(c.format);
    Set(*gen, "X_pixels", std::to_string(c.width));
    Set(*gen, "Y_pixels", std::to_string(c.height));
    for (const auto& [property, value] : c.values) Set(*gen, property, value);
    Collect();
    engine.Start();
    ExpectImages(1);
    const CapturedImage image = images.Images().front();
    EXPECT_EQ(image.header.widthStep, c.widthStep);
    EXPECT_EQ(image.header.imageSize, c.widthStep * c.height);
    EXPECT_EQ(image.header.nChannels, static_cast<int>(c.pixel.size()));
    EXPECT_EQ(image.ChannelSeq(), c.channelSeq);
    Bytes row;
    for (int x = 0; x < c.width; ++x) row.insert(row.end(), c.pixel.begin(), c.pixel.end());
    for (int y = 0; y < c.height; ++y) ASSERT_EQ(image.Row(y), row) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StaticImageLayout,
    ::testing::Values(LayoutCase{"GRAY", 100, 3, {{"Brightness", "255"}}, 104, "GRAY", {255}},
                      LayoutCase{"RGB", 100, 3, {{"Red", "10"}, {"Green", "20"}, {"Blue", "30"}}, 304, "BGR",
                                 {30, 20, 10}},
                      LayoutCase{"GRAY", 8, 2, {{"Brightness", "7"}}, 8, "GRAY", {7}},
                      LayoutCase{"RGB", 1, 5, {{"Red", "255"}, {"Blue", "1"}}, 8, "BGR", {1, 0, 255}}));

// Columns: format, value properties, the one error text expected, a text that must not appear.
struct RangeCase {
    std::string format;
    std::vector<std::pair<std::string, std::string>> values;
    std::string error;
    std::string notReported;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.format << ": " << c.error; }

class StaticImageRange : public StaticImageDiagram, public ::testing::WithParamInterface<RangeCase> {};

// Refused at start, before any image, also when the diagram is stopped at once: the error is
// reported however soon the run ends.
TEST_P(StaticImageRange, AValueOutside0To255StopsTheComponentWithTheFirstFailingColoursText) {
    const RangeCase& c = GetParam();
    Build(c.format);
    for (const auto& [property, value] : c.values) Set(*gen, property, value);
    Collect();
    engine.Start();
    engine.Stop();
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"gen"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, "component gen: " + c.error)) << c.error;
    for (const std::string& text : log.Texts(DODO::ReportErrorLevel))
        EXPECT_EQ(text.find(c.notReported), std::string::npos) << text;
    EXPECT_EQ(images.Count(), 0u);
}

// A value changed out of range while running stops the component at the next image; the element
// already taken is still published, unstamped: the host stamps it with its time of issue.
TEST_F(StaticImageDiagram, ABrightnessChangedOutOfRangeWhileRunningPublishesTheElementUnfilled) {
    StartSmallGrey();
    ExpectImages(1);
    ASSERT_TRUE(engine.SetProperty(*gen, "Brightness", "256"));
    ExpectStoppedWith("Brightness should be up to 255 !!!");
    const auto published = images.Images();
    ASSERT_GE(published.size(), 2u);
    EXPECT_EQ(published.back().timestamp, published.back().timeOfIssue);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StaticImageRange,
    ::testing::Values(RangeCase{"GRAY", {{"Brightness", "256"}}, "Brightness should be up to 255 !!!", "down"},
                      RangeCase{"GRAY", {{"Brightness", "-1"}}, "Brightness should be down to 0 !!!", "up to"},
                      RangeCase{"RGB", {{"Red", "300"}, {"Green", "-5"}}, "Red should be up to 255 !!!", "Green"},
                      RangeCase{"RGB", {{"Green", "-5"}, {"Blue", "999"}}, "Green should be down to 0 !!!", "Blue"},
                      RangeCase{"RGB", {{"Red", "255"}, {"Blue", "256"}}, "Blue should be up to 255 !!!", "Red"}));

// Columns: format, width, height, the text Birth stops with.
struct SizeCase {
    std::string format;
    std::string width;
    std::string height;
    std::string error;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.width << " x " << c.height << " " << c.format; }

class StaticImageRefusedSize : public StaticImageDiagram, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(StaticImageRefusedSize, StopsInBirthWithAClearText) {
    const SizeCase& c = GetParam();
    Build(c.format);
    Set(*gen, "X_pixels", c.width);
    Set(*gen, "Y_pixels", c.height);
    Collect();
    engine.Start();
    ExpectStoppedWith(c.error);
    EXPECT_EQ(images.Count(), 0u);
}

std::vector<SizeCase> RefusedSizes() {
    std::vector<SizeCase> cases = {
        SizeCase{"GRAY", "0", "480", "X_pixels must be at least 1 (it is 0)"},
        SizeCase{"RGB", "640", "-2", "Y_pixels must be at least 1 (it is -2)"},
        SizeCase{"RGB", "50000", "50000", "an image of 50000 x 50000 BGR pixels holds more than 2147483647 bytes"},
        // 46337 × 46340 pixel bytes fit in 2^31 - 1, but not once each row is padded to 46344.
        SizeCase{"GRAY", "46337", "46340", "an image of 46337 x 46340 GRAY pixels holds more than"}};
    // A width beyond 32 bits, where the host's integer (long) holds one; on Windows the host
    // refuses such a text.
    if (sizeof(long) > 4)
        cases.push_back(SizeCase{"GRAY", "3000000000", "1", "an image of 3000000000 x 1 GRAY pixels holds more than"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, StaticImageRefusedSize, ::testing::ValuesIn(RefusedSizes()));

// 16 images of 46000 x 46000 bytes (33.9 GB) in the output's FIFO: more than half of the
// memory of any machine with less than 67.7 GB, refused in Birth with the bytes asked for.
TEST_F(StaticImageDiagram, RefusesImagesBeyondMemory) {
    constexpr double Bytes = 16.0 * 46000 * 46000;
    if (double(pellmora::PhysicalMemoryBytes()) / 2 >= Bytes)
        GTEST_SKIP() << "this machine holds the images";
    Build("GRAY");
    Set(*gen, "X_pixels", "46000");
    Set(*gen, "Y_pixels", "46000");
    Collect();
    engine.Start();
    ExpectStoppedWith("16 images of 46000 x 46000 GRAY pixels in the output's FIFO need 33856000000 bytes, more "
                      "than half of the physical memory (");
    EXPECT_EQ(images.Count(), 0u);
}

TEST_F(StaticImageDiagram, ABrightnessChangeWhileRunningShowsInTheNextImageOtherSettingsStayFixed) {
    StartSmallGrey();
    ExpectImages(2);
    ASSERT_TRUE(engine.SetProperty(*gen, "Brightness", "200"));
    EXPECT_FALSE(engine.SetProperty(*gen, "X_pixels", "8"));
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, ". This property can't be modified after start."));
    // Images issued after the change: the first may have read the value just before it.
    const std::int64_t changed = DODO::CurrentTime(true, true);
    ASSERT_TRUE(images.WaitForIssuedAfter(changed, 3, Timeout)) << images.Count() << " images in all";
    std::vector<unsigned char> after;
    for (const CapturedImage& image : images.Images()) {
        EXPECT_EQ(image.header.width, 4);
        if (image.timeOfIssue > changed) after.push_back(image.pixels[0]);
    }
    for (std::size_t k = 1; k < after.size(); ++k) EXPECT_EQ(after[k], 200) << "image " << k << " after the change";
}

class StaticImageNoPause : public StaticImageDiagram, public ::testing::WithParamInterface<const char*> {};

TEST_P(StaticImageNoPause, APeriodOf0OrLessGivesImagesBackToBackEachWithItsOwnTimestamp) {
    Build();
    Set(*gen, "X_pixels", "16");
    Set(*gen, "Y_pixels", "16");
    Set(*gen, "pPeriod", GetParam());
    Collect();
    engine.Start();
    ExpectImages(200);
    const auto all = images.Images();
    for (std::size_t k = 1; k < all.size(); ++k) EXPECT_LE(all[k - 1].timestamp, all[k].timestamp);
    // At the default period image 199 would come at 19.9 s of engine time at the earliest.
    EXPECT_LT(all[199].timeOfIssue, 199 * 100'000);
}

INSTANTIATE_TEST_SUITE_P(Periods, StaticImageNoPause, ::testing::Values("0", "-5"));

// The wake times are absolute: a generator held up past several of them (here by a consumer that
// takes no image until 1 s of engine time, so the FIFO fills and writing waits) writes the images
// that are due back to back, then keeps the original schedule.
TEST_F(StaticImageDiagram, ImagesDueWhileHeldUpFollowBackToBackUntilTheScheduleHasCaughtUp) {
    constexpr std::int64_t period = 20000;
    constexpr std::int64_t release = 1'000'000;
    Build();
    Set(*gen, "X_pixels", "8");
    Set(*gen, "Y_pixels", "2");
    Set(*gen, "pPeriod", std::to_string(period));
    Collect([&](std::size_t index) {
        while (index == 0 && DODO::CurrentTime(true, true) < release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    engine.Start();
    constexpr std::size_t due = release / period + 1;  // wake times 0 .. release
    ExpectImages(due + 5);
    const auto all = images.Images();
    std::size_t closerThanAPeriod = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        EXPECT_GE(all[k].timeOfIssue, static_cast<std::int64_t>(k) * period) << "image " << k << " came early";
        if (k > 0 && all[k - 1].timeOfIssue >= release && all[k].timeOfIssue - all[k - 1].timeOfIssue < period)
            ++closerThanAPeriod;
    }
    // About 30 images were due and not yet written at the release. A schedule relative to the
    // previous image puts every image a period or more after the one before, however fast the
    // threads run.
    EXPECT_GT(closerThanAPeriod, 0u);
}

TEST_F(StaticImageDiagram, ARestartUsesTheSizeAndFormatInForceAtThatStart) {
    Build();
    Collect();
    engine.Start();
    ExpectImages(1);
    engine.Stop();
    Set(*gen, "image_format", "RGB");
    Set(*gen, "X_pixels", "10");
    Set(*gen, "Y_pixels", "2");
    Set(*gen, "Green", "99");
    const std::size_t before = images.Count();
    engine.Start();
    ExpectImages(before + 1);
    const CapturedImage image = images.Images()[before];
    EXPECT_EQ(image.header.width, 10);
    EXPECT_EQ(image.ChannelSeq(), "BGR");
    EXPECT_EQ(image.header.widthStep, 32);
    EXPECT_EQ(image.Row(1), (Bytes{0, 99, 0, 0, 99, 0, 0, 99, 0, 0, 99, 0, 0, 99, 0, 0, 99, 0, 0, 99, 0, 0, 99, 0,
                                   0, 99, 0, 0, 99, 0}));
}

}  // namespace
