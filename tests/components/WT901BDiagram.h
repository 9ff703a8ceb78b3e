#pragma once
// The WT901B decoder in a diagram over the loaded package: a host source on "serial_input" that
// stamps sample i with SampleTime(i), and a probe on each of the eighteen outputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "PackageFixture.h"
#include "WT901BStream.h"

namespace pellmora::test::wt901b {

inline const char* const OutputNames[] = {
    "date",       "epoch_milliseconds", "Acc_X",      "Acc_Y",      "Acc_Z",        "Angle_roll",
    "Angle_pitch", "Angle_yaw",         "Magnetic_X", "Magnetic_Y", "Magnetic_Z",   "Data0",
    "Data1",      "Data2",              "Data3",      "air_pressure", "temperature", "Quaternion"};

// The outputs each decoded packet type writes, in their opening order.
inline const std::map<std::uint8_t, std::vector<std::string>> OutputsOf = {
    {0x50, {"date", "epoch_milliseconds"}},
    {0x51, {"Acc_X", "Acc_Y", "Acc_Z", "temperature"}},
    {0x53, {"Angle_roll", "Angle_pitch", "Angle_yaw"}},
    {0x54, {"Magnetic_X", "Magnetic_Y", "Magnetic_Z"}},
    {0x55, {"Data0", "Data1", "Data2", "Data3"}},
    {0x56, {"air_pressure"}},
    {0x59, {"Quaternion"}},
};

inline std::int64_t SampleTime(std::size_t sample) { return 1'000'000 + 1000 * static_cast<std::int64_t>(sample); }

// The items of a probed element as doubles, whatever its element type.
inline std::vector<double> ValuesOf(const dozeru::ProbeSample& sample) {
    std::vector<double> values;
    auto append = [&](auto typed) {
        for (auto value : typed) values.push_back(static_cast<double>(value));
    };
    switch (DODO::ElementTypeOf(sample.typeCode)) {
    case DODO::TypeUnsignedInteger16: append(sample.Values<std::uint16_t>()); break;
    case DODO::TypeUnsignedInteger32: append(sample.Values<std::uint32_t>()); break;
    case DODO::TypeUnsignedInteger64: append(sample.Values<std::uint64_t>()); break;
    default: append(sample.Values<double>()); break;
    }
    return values;
}

// A packet expected to be decoded: its type, the seed of its payload words, and the index of the
// sample whose step decodes it and whose timestamp it carries.
struct Decoded {
    std::uint8_t type;
    std::uint16_t seed;
    std::size_t sample;
};

class WT901BDiagram : public pellmora::test::DiagramTest {
protected:
    static constexpr std::int32_t SourceCapacity = 20000;  // bytes per sample, more than the receive buffer

    void SetUp() override {
        decoder = &Add("WitMortion_WT901B", "imu");
        source = &Source("serial", DODO::TypeUnsignedInteger8, SourceCapacity);
        Connect(*source, *decoder, "serial_input");
        for (const char* name : OutputNames) probes[name] = &Probe(*decoder, name);
    }

    // Starts the diagram, feeds the samples (sample i stamped SampleTime(i)) and waits until
    // every element is decoded and collected.
    void Run(const std::vector<Bytes>& samples) {
        engine.Start();
        Feed(samples);
    }
    void Feed(const std::vector<Bytes>& samples) {
        for (const Bytes& sample : samples) ASSERT_TRUE(source->Write(SampleTime(fed++), sample));
        ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
        EXPECT_TRUE(engine.ComponentsEndedInError().empty());
    }

    std::vector<dozeru::ProbeSample> Written(const std::string& output) const { return probes.at(output)->Samples(); }

    // Timestamps of the elements written to an output.
    std::vector<std::int64_t> TimestampsOf(const std::string& output) const {
        std::vector<std::int64_t> stamps;
        for (const auto& sample : Written(output)) stamps.push_back(sample.timestamp);
        return stamps;
    }

    // Item 0 of every element written to an output.
    std::vector<double> FirstValuesOf(const std::string& output) const {
        std::vector<double> values;
        for (const auto& sample : Written(output)) values.push_back(ValuesOf(sample).at(0));
        return values;
    }

    // Every output carries exactly the elements of the `decoded` packets, in order, with their
    // samples' timestamps, and "Data0" the seeds of the 0x55 packets.
    void ExpectDecoded(const std::vector<Decoded>& decoded) const {
        std::map<std::string, std::vector<std::int64_t>> expectedStamps;
        std::vector<double> expectedData0;
        for (const Decoded& d : decoded) {
            for (const std::string& output : OutputsOf.at(d.type)) expectedStamps[output].push_back(SampleTime(d.sample));
            if (d.type == 0x55) expectedData0.push_back(d.seed);
        }
        for (const char* output : OutputNames) EXPECT_EQ(TimestampsOf(output), expectedStamps[output]) << output;
        EXPECT_EQ(FirstValuesOf("Data0"), expectedData0);
    }

    std::size_t TotalWritten() const {
        std::size_t total = 0;
        for (const auto& entry : probes) total += entry.second->Count();
        return total;
    }

    std::size_t BufferWarnings() const {
        const auto warnings = log.Texts(DODO::ReportWarningLevel);
        return static_cast<std::size_t>(std::count_if(warnings.begin(), warnings.end(), [](const std::string& text) {
            return text.find("component imu: receive buffer of 8192 bytes full: dropped the oldest") != std::string::npos;
        }));
    }

    DODOComponent* decoder = nullptr;
    dozeru::HostSource* source = nullptr;
    std::map<std::string, dozeru::HostProbe*> probes;
    std::size_t fed = 0;
};

}  // namespace pellmora::test::wt901b
