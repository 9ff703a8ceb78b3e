// StaticImageGenerator: once per "pPeriod" microseconds of engine time, writes an image of one
// uniform value to "Image": a grey image of "Brightness", or a colour image of "Red", "Green" and
// "Blue" stored as B, G, R. Wake times are absolute (0, P, 2P, ...), so a late component catches
// up back to back. Images are stamped with microseconds since Birth on the monotonic clock.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "DODOClock.h"
#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOIplImage.h"
#include "DODOModuleRegistry.h"
#include "MemoryBudget.h"
#include "UniformImage.h"

class StaticImageGenerator : public DODOComponent {
    DODO_DECLARE_COMPONENT(StaticImageGenerator)

    ~StaticImageGenerator() override {}

    void Dynamic() override;
    void Core() override;
    void Birth() override;
    void Death() override;

private:
    enum ImageFormat : std::uint8_t { Gray = 0, Rgb = 1 };

    const char* ChannelSeq() const { return m_imageFormat == Gray ? "GRAY" : "BGR"; }
    // The property's value as a pixel byte; a value outside 0 to 255 stops the component.
    std::uint8_t ReadChannelValue(const char* property);
    // Reads the format's value properties, in order, into the pixel value members.
    void ReadPixelValues();

    std::uint8_t m_imageFormat;  // index of "image_format"
    std::int32_t m_width;        // pixels
    std::int32_t m_height;       // pixels
    std::int64_t m_startTime;    // monotonic microseconds at Birth
    std::int64_t m_period;       // microseconds, 0 or more
    std::int64_t m_nextWake;     // engine time, microseconds
    std::uint8_t m_brightness;
    std::uint8_t m_red;
    std::uint8_t m_green;
    std::uint8_t m_blue;
    bool m_firstRun;  // the output's image buffers are still to be allocated
};

DODOInputDefinition StaticImageGenerator::inputsDefinition[] = {
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition StaticImageGenerator::outputsDefinition[2];
DODOPropertyDefinition StaticImageGenerator::propertiesDefinition[9];
DODOActionDefinition StaticImageGenerator::actionsDefinition[1];

// Property count 4: "Brightness", "Red", "Green" and "Blue" are created by Dynamic from their rows.
DODOComponentDefinition StaticImageGenerator::s_componentDefinition = {
    "StaticImageGenerator", "1.0", &StaticImageGenerator::Instantiate, nullptr, nullptr, 0,
    -1, inputsDefinition, -1, outputsDefinition, 4, propertiesDefinition, -1, actionsDefinition,
    128, 3, true};

namespace {
const bool tablesFilled = [] {
    DODO::FillOutputRow(StaticImageGenerator::outputsDefinition[0], "Image", DODO::TypeIplImage, 1);
    DODOPropertyDefinition* rows = StaticImageGenerator::propertiesDefinition;
    DODO::FillPropertyRow(rows[0], "X_pixels", DODOPropertyValue::Integer(640));
    DODO::FillPropertyRow(rows[1], "Y_pixels", DODOPropertyValue::Integer(480));
    DODO::FillPropertyRow(rows[2], "pPeriod", DODOPropertyValue::Integer(100000));
    DODO::FillPropertyRow(rows[3], "image_format", DODOPropertyValue::Enum("GRAY|RGB", 0));
    DODO::FillPropertyRow(rows[4], "Brightness", DODOPropertyValue::Integer(0), DODO::ChangeableWhileRunningFlags);
    DODO::FillPropertyRow(rows[5], "Red", DODOPropertyValue::Integer(0));
    DODO::FillPropertyRow(rows[6], "Green", DODOPropertyValue::Integer(0));
    DODO::FillPropertyRow(rows[7], "Blue", DODOPropertyValue::Integer(0));
    return true;
}();

constexpr int RowAlignment = 8;
}  // namespace

DODO_REGISTER_COMPONENT(StaticImageGenerator, "StaticImageGenerator", "1.0")

void StaticImageGenerator::Dynamic() {
    const long format = GetPropertyValue<long>("image_format");
    m_imageFormat = static_cast<std::uint8_t>(format);
    if (format == Gray) {
        NewProperty("Brightness", nullptr);
    } else if (format == Rgb) {
        NewProperty("Red", nullptr);
        NewProperty("Green", nullptr);
        NewProperty("Blue", nullptr);
    }
}

void StaticImageGenerator::Birth() {
    m_firstRun = true;
    const long width = GetPropertyValue<long>("X_pixels");
    const long height = GetPropertyValue<long>("Y_pixels");
    if (width < 1) Error("X_pixels must be at least 1 (it is " + std::to_string(width) + ")");
    if (height < 1) Error("Y_pixels must be at least 1 (it is " + std::to_string(height) + ")");
    if (width > INT_MAX || height > INT_MAX ||
        !DODO::IplImageFits(static_cast<int>(width), static_cast<int>(height), ChannelSeq(), DODO::IplDataOrderPixel,
                            DODO::IplDepth8U, RowAlignment))
        Error("an image of " + std::to_string(width) + " x " + std::to_string(height) + " " + ChannelSeq() +
              " pixels holds more than " + std::to_string(INT_MAX) + " bytes");
    m_width = static_cast<std::int32_t>(width);
    m_height = static_cast<std::int32_t>(height);
    const _IplImage model = DODO::IplImageModel(m_width, m_height, ChannelSeq(), DODO::IplDataOrderPixel,
                                                DODO::IplDepth8U, RowAlignment);
    const std::int32_t images = outputsDefinition[0].fifoSize;
    if (const auto refusal = pellmora::MemoryRefusal(std::to_string(images) + " images of " + std::to_string(width) +
                                                         " x " + std::to_string(height) + " " + ChannelSeq() +
                                                         " pixels in the output's FIFO need",
                                                     static_cast<std::uint64_t>(images),
                                                     static_cast<std::uint64_t>(model.imageSize)))
        Error(*refusal);
    m_startTime = DODO::MonotonicMicroseconds();
    // A period of 0 or less makes every wait return at once; held at 0, the wake time stays put.
    m_period = std::max(GetPropertyValue<long>("pPeriod"), 0L);
    m_nextWake = 0;
    // A value out of range is refused at start too: a run stopped before its first image (a short
    // run, a late thread) still reports it. Core reads the values again for every image.
    ReadPixelValues();
}

std::uint8_t StaticImageGenerator::ReadChannelValue(const char* property) {
    const long value = GetPropertyValue<long>(property);
    if (value > 255) Error(std::string(property) + " should be up to 255 !!!");
    if (value < 0) Error(std::string(property) + " should be down to 0 !!!");
    return static_cast<std::uint8_t>(value);
}

void StaticImageGenerator::ReadPixelValues() {
    if (m_imageFormat == Gray) {
        m_brightness = ReadChannelValue("Brightness");
    } else {
        m_red = ReadChannelValue("Red");
        m_green = ReadChannelValue("Green");
        m_blue = ReadChannelValue("Blue");
    }
}

void StaticImageGenerator::Core() {
    Wait(m_nextWake);

    DODOOutput& output = Output(0);
    if (m_firstRun) {
        output.AllocOutputBufferIplImage(
            DODO::IplImageModel(m_width, m_height, ChannelSeq(), DODO::IplDataOrderPixel, DODO::IplDepth8U, RowAlignment),
            false);
        m_firstRun = false;
    }

    DODO::OutputGuard<_IplImage> out(this, output, false);
    const _IplImage& image = *DODO::GetIOElementPointer<_IplImage>(out.Element(), 0, true);
    ReadPixelValues();
    if (m_imageFormat == Gray) {
        pellmora::FillUniformImage(image, &m_brightness);
    } else {
        const std::uint8_t bgr[3] = {m_blue, m_green, m_red};
        pellmora::FillUniformImage(image, bgr);
    }

    out->VectorSize() = 1;
    out->Timestamp() = DODO::MonotonicMicroseconds() - m_startTime;
    // Saturates: a wake time beyond the engine clock's range means no further image.
    constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();
    m_nextWake = m_period > latest - m_nextWake ? latest : m_nextWake + m_period;
}

void StaticImageGenerator::Death() {}
