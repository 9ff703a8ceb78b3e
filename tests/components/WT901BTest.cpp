// WitMortion_WT901B through the loaded package: scale factors, date and time, which step decodes
// which packet (resynchronisation, group order, silent and foreign types, cut packets), the
// publication order, restart, and bad input (garbage, headers only, empty and oversized samples).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DefinitionChecks.h"
#include "WT901BDiagram.h"

namespace {

using namespace pellmora::test::wt901b;

// Checks the registered definition. Each output is listed with its element type and item count,
// and "Quaternion" is the only output with four items. The single input must be "serial_input",
// read as a byte FIFO, and there must be no property.
TEST(WT901BDefinition, HasItsInputAndEighteenTypedOutputsAndNoProperty) {
    constexpr std::uint64_t U16 = DODO::TypeUnsignedInteger16, U32 = DODO::TypeUnsignedInteger32,
                            U64 = DODO::TypeUnsignedInteger64, F64 = DODO::TypeFloat64;
    const DODOComponentDefinition* definition = pellmora::test::ExpectDefinition(
        "WitMortion_WT901B", 1,
        {{"date", U32, 1},         {"epoch_milliseconds", U64, 1}, {"Acc_X", F64, 1},       {"Acc_Y", F64, 1},
         {"Acc_Z", F64, 1},        {"Angle_roll", F64, 1},         {"Angle_pitch", F64, 1}, {"Angle_yaw", F64, 1},
         {"Magnetic_X", F64, 1},   {"Magnetic_Y", F64, 1},         {"Magnetic_Z", F64, 1},  {"Data0", U16, 1},
         {"Data1", U16, 1},        {"Data2", U16, 1},              {"Data3", U16, 1},       {"air_pressure", U32, 1},
         {"temperature", F64, 1},  {"Quaternion", F64, 4}});
    ASSERT_NE(definition, nullptr);
    ASSERT_EQ(DODO::RowCount(definition->inputs), 1);
    pellmora::test::ExpectInputRow(definition->inputs[0], "serial_input", DODO::TypeUnsignedInteger8,
                                   DODO::FifoReader);
    EXPECT_EQ(DODO::RowCount(definition->properties), 0);
}

// ---------------------------------------------------------------------------------------------
// Scale factors. Columns: packet type, its four payload words, the values expected on each output
// it writes (exact: the decoder computes left to right in double, as these expressions do).

struct ScaleCase {
    const char* what;
    std::uint8_t type;
    // The four 16-bit payload words that PacketOfWords builds the packet from.
    std::array<std::uint16_t, 4> words;
    // Every output the packet writes, mapped to all of its items; an output missing from this map
    // must receive nothing.
    std::map<std::string, std::vector<double>> expected;
};

// Lets gtest name each parameter in failure messages by its description.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.what; }

class WT901BScale : public WT901BDiagram, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(WT901BScale, DecodesRawExtremesWithTheSensorsScaleFactors) {
    const ScaleCase& c = GetParam();
    // The packet is the only sample, so every element it writes must carry SampleTime(0).
    Run({PacketOfWords(c.type, c.words)});
    for (const char* output : OutputNames) {
        const auto written = Written(output);
        const auto expected = c.expected.find(output);
        if (expected == c.expected.end()) {
            EXPECT_TRUE(written.empty()) << output << " is not written by this packet";
            continue;
        }
        ASSERT_EQ(written.size(), 1u) << output;
        EXPECT_EQ(ValuesOf(written[0]), expected->second) << output;
        // The declared vector size must match the item count, which is 4 for "Quaternion" and 1
        // for the rest.
        EXPECT_EQ(written[0].vectorSize, static_cast<std::int32_t>(expected->second.size())) << output;
        EXPECT_EQ(written[0].timestamp, SampleTime(0)) << output;
    }
}

// Worked values: acceleration is the signed word over 32768, times 16, times 9.8, so 0x8000
// (-32768) gives -16*9.8. Temperature is the signed word over 100, so 0xFE0C (-500) gives -5.
// Angles are the unsigned word over 32768, times 180, so 0xC000 (49152) gives 270. Magnetic field
// is the signed word over 150. Air pressure joins two words with the low one first: 0x0001*65536 +
// 0x8BCD (35789) = 101325. Quaternion items are signed words over 32768.
INSTANTIATE_TEST_SUITE_P(
    RawExtremes, WT901BScale,
    ::testing::Values(
        ScaleCase{"acceleration -2^15, 2^14, 2^15-1; temperature 0xFE0C",
                  0x51,
                  {0x8000, 0x4000, 0x7FFF, 0xFE0C},
                  {{"Acc_X", {-16 * 9.8}},
                   {"Acc_Y", {8 * 9.8}},
                   {"Acc_Z", {32767 / 32768.0 * 16.0 * 9.8}},
                   {"temperature", {-5}}}},
        ScaleCase{"acceleration 0, -1, 1; temperature extremes",
                  0x51,
                  {0x0000, 0xFFFF, 0x0001, 0x8000},
                  {{"Acc_X", {0}},
                   {"Acc_Y", {-1 / 32768.0 * 16.0 * 9.8}},
                   {"Acc_Z", {1 / 32768.0 * 16.0 * 9.8}},
                   {"temperature", {-327.68}}}},
        ScaleCase{"angles read unsigned: 0x8000, 0xC000, 0xFFFF",
                  0x53,
                  {0x8000, 0xC000, 0xFFFF, 0x1234},
                  {{"Angle_roll", {180}}, {"Angle_pitch", {270}}, {"Angle_yaw", {65535 / 32768.0 * 180.0}}}},
        ScaleCase{"angles 0, 1, 0x4000",
                  0x53,
                  {0x0000, 0x0001, 0x4000, 0},
                  {{"Angle_roll", {0}}, {"Angle_pitch", {1 / 32768.0 * 180.0}}, {"Angle_yaw", {90}}}},
        ScaleCase{"magnetic field 150, -2^15, 2^15-1",
                  0x54,
                  {0x0096, 0x8000, 0x7FFF, 0},
                  {{"Magnetic_X", {1}}, {"Magnetic_Y", {-32768 / 150.0}}, {"Magnetic_Z", {32767 / 150.0}}}},
        ScaleCase{"port data unchanged",
                  0x55,
                  {0x0000, 0xFFFF, 0x8000, 0x1234},
                  {{"Data0", {0}}, {"Data1", {65535}}, {"Data2", {32768}}, {"Data3", {0x1234}}}},
        ScaleCase{"air pressure 2^32-1", 0x56, {0xFFFF, 0xFFFF, 0xAAAA, 0xAAAA}, {{"air_pressure", {4294967295.0}}}},
        ScaleCase{"air pressure 101325, low word first", 0x56, {0x8BCD, 0x0001, 0, 0}, {{"air_pressure", {101325}}}},
        ScaleCase{"quaternion -2^15, 2^15-1, 2^14, 0",
                  0x59,
                  {0x8000, 0x7FFF, 0x4000, 0x0000},
                  {{"Quaternion", {-1, 32767 / 32768.0, 0.5, 0}}}}));

// ---------------------------------------------------------------------------------------------
// Date and time. Columns: payload bytes YY MM DD hh mm ss ms(low) ms(high), "date",
// "epoch_milliseconds" (milliseconds of the day, not since an epoch).

struct TimeCase {
    // The eight payload bytes handed to Packet(0x50, ...).
    std::array<std::uint8_t, 8> payload;
    std::uint32_t date;
    std::uint64_t milliseconds;
};

void PrintTo(const TimeCase& c, std::ostream* out) {
    *out << "payload";
    // Printed as ints so that uint8_t values are not streamed as characters.
    for (int byte : c.payload) *out << ' ' << byte;
}

class WT901BTime : public WT901BDiagram, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(WT901BTime, ComputesDateAndMillisecondsOfTheDay) {
    const TimeCase& c = GetParam();
    Run({Packet(0x50, c.payload)});
    const auto date = Written("date");
    const auto milliseconds = Written("epoch_milliseconds");
    ASSERT_EQ(date.size(), 1u);
    ASSERT_EQ(milliseconds.size(), 1u);
    // Read back as their exact integer types, so the comparisons involve no floating-point
    // rounding.
    EXPECT_EQ(date[0].Value<std::uint32_t>(0), c.date);
    EXPECT_EQ(milliseconds[0].Value<std::uint64_t>(0), c.milliseconds);
    // The low 32 bits of each type code must name the unsigned 32- and 64-bit element types.
    EXPECT_EQ(date[0].typeCode & 0xFFFFFFFF, DODO::TypeUnsignedInteger32);
    EXPECT_EQ(milliseconds[0].typeCode & 0xFFFFFFFF, DODO::TypeUnsignedInteger64);
}

// The date is (2000+YY)*10000 + MM*100 + DD, and the milliseconds are ((hh*60+mm)*60+ss)*1000 plus
// the millisecond word. For 24,5,17,13,45,30,250 that gives 20240517 and 49530*1000+250 =
// 49530250. For all bytes 255 it gives 22575755 and 933555*1000+65535 = 933620535, which is below
// 2^32.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, WT901BTime,
    ::testing::Values(TimeCase{{0, 1, 2, 0, 1, 2, 3, 0}, 2000 * 10000 + 100 + 2, (60 + 2) * 1000 + 3},
                      TimeCase{{24, 5, 17, 13, 45, 30, 250, 0}, 20240517, 49530250},
                      TimeCase{{99, 12, 31, 23, 59, 59, 0xE7, 0x03}, 20991231, 86399999},
                      // Every byte 255 and millisecond word 65535: no overflow in 32 bits.
                      TimeCase{{255, 255, 255, 255, 255, 255, 0xFF, 0xFF}, 22575755, 933620535}));

// ---------------------------------------------------------------------------------------------
// Which step decodes which packet. Columns: samples fed one after the other; the packets expected
// to be decoded (type, seed of its payload words, sample whose step decodes it).

struct StreamCase {
    const char* what;
    std::vector<Bytes> samples;
    std::vector<Decoded> decoded;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.what; }

// Expected entries for one group: each listed type with the group's seed, all decoded in the same
// step.
std::vector<Decoded> GroupDecoded(std::uint16_t seed, std::size_t sample,
                                  std::initializer_list<std::uint8_t> types = FullGroup) {
    std::vector<Decoded> decoded;
    for (std::uint8_t type : types) decoded.push_back({type, seed, sample});
    return decoded;
}

// Joins the expected lists in order; ExpectDecoded compares each output's timestamps in this
// order.
std::vector<Decoded> Concat(std::initializer_list<std::vector<Decoded>> parts) {
    std::vector<Decoded> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Flips the lowest bit of one byte; at index 10 of an 11-byte packet this is the checksum byte, so
// the packet no longer validates.
Bytes Corrupted(Bytes bytes, std::size_t index) {
    bytes[index] ^= 0x01;
    return bytes;
}

Bytes Head(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }
Bytes Tail(const Bytes& bytes, std::size_t from) { return Bytes(bytes.begin() + from, bytes.end()); }

class WT901BStream : public WT901BDiagram, public ::testing::WithParamInterface<StreamCase> {};

// Each case gets fresh probes from SetUp.
TEST_P(WT901BStream, DecodesEachPacketInTheExpectedStep) {
    const StreamCase& c = GetParam();
    Run(c.samples);
    ExpectDecoded(c.decoded);
}

// Groups whose seeds 1, 2 and 3 show up as their "Data0" values, which identifies them.
const Bytes G1 = Group(1), G2 = Group(2), G3 = Group(3);

// In the corrupted-group case, step 1 takes the 0x50 and 0x51 packets and stops at the packet
// whose byte 26 was flipped, keeping it. Step 2 consumes nothing from that head, so the decoder
// becomes unsynchronised and G3 waits. Step 3 resynchronises on the next valid 0x55 header, which
// drops the broken packet, and decodes the rest of G2 together with G3. The bad-checksum case
// follows the same rule one step earlier. The trailing empty samples give those later steps their
// turn.
INSTANTIATE_TEST_SUITE_P(
    Steps, WT901BStream,
    ::testing::Values(
        StreamCase{"one group in one sample: all outputs once, buffer left empty",
                   {G1, {}},
                   GroupDecoded(1, 0)},
        StreamCase{"a group without 0x50", {Group(1, {0x51, 0x53, 0x54, 0x55, 0x56, 0x59})},
                   GroupDecoded(1, 0, {0x51, 0x53, 0x54, 0x55, 0x56, 0x59})},
        StreamCase{"stream starting inside a packet", {Join({Tail(G2, 71), G1})}, GroupDecoded(1, 0)},
        StreamCase{"garbage and stray headers before the group",
                   {Join({{0x55, 0x00, 0x55, 0x55, 0x12, 0x34, 0x55}, G1})},
                   GroupDecoded(1, 0)},
        StreamCase{"bad checksum at the head: nothing this step, dropped by the next, which catches up",
                   {G1, Join({Corrupted(PacketOfWords(0x51, {9, 9, 9, 9}), 10), G2}), G3, {}},
                   Concat({GroupDecoded(1, 0), GroupDecoded(2, 2), GroupDecoded(3, 2)})},
        StreamCase{"corrupted byte inside a group: the rest waits for a resynchronisation, then catches up",
                   {G1, Corrupted(G2, 2 * 11 + 4), G3, {}, {}},
                   Concat({GroupDecoded(1, 0), GroupDecoded(2, 1, {0x50, 0x51}),
                           GroupDecoded(2, 3, {0x54, 0x55, 0x56, 0x59}), GroupDecoded(3, 3)})},
        StreamCase{"two groups in one sample: both in its step",
                   {Join({G1, G2}), G3, {}},
                   Concat({GroupDecoded(1, 0), GroupDecoded(2, 0), GroupDecoded(3, 1)})},
        StreamCase{"0x59 before 0x51: a second walk of the same step", {Group(1, {0x59, 0x51}), {}},
                   GroupDecoded(1, 0, {0x59, 0x51})},
        StreamCase{"0x52, 0x58, 0x5A inside a group are consumed silently",
                   {Group(1, {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x58, 0x59, 0x5A}), G2},
                   Concat({GroupDecoded(1, 0), GroupDecoded(2, 1)})},
        StreamCase{"0x52, 0x58, 0x5A alone are consumed silently", {Group(1, {0x52, 0x58, 0x5A}), G2},
                   GroupDecoded(2, 1)},
        StreamCase{"fewer than 11 bytes wait for the rest of the packet", {Head(G1, 10), Tail(G1, 10)},
                   GroupDecoded(1, 1)},
        StreamCase{"a group cut inside a packet across two samples", {Head(G1, 40), Tail(G1, 40)},
                   Concat({GroupDecoded(1, 0, {0x50, 0x51, 0x53}), GroupDecoded(1, 1, {0x54, 0x55, 0x56, 0x59})})},
        StreamCase{"valid packets of types outside the walk at the head are consumed",
                   {Join({Group(7, {0x57, 0x00, 0xFF}), G1})},
                   GroupDecoded(1, 0)},
        StreamCase{"0x57 inside a group ends a walk, the next walk consumes it",
                   {Group(1, {0x50, 0x51, 0x57, 0x53}), {}},
                   GroupDecoded(1, 0, {0x50, 0x51, 0x53})}));

// ---------------------------------------------------------------------------------------------

TEST_F(WT901BDiagram, PublishesPacketAfterPacketEachInReverseOpeningOrder) {
    Run({G1});
    // Time of issue is set when an element is published (microsecond clock: ties are allowed).
    auto issued = [&](const std::string& output) { return Written(output).at(0).timeOfIssue; };
    // Issue time of the previous packet's first output, which is the last one that packet
    // released; zero before the first packet.
    std::int64_t previousPacketLatest = 0;
    // Inside a packet, each output must be issued no earlier than the one listed after it. A
    // packet's last output, which is released first, must come no earlier than the previous
    // packet's last release.
    for (std::uint8_t type : FullGroup) {
        const std::vector<std::string>& outputs = OutputsOf.at(type);
        for (std::size_t i = 0; i + 1 < outputs.size(); ++i)
            EXPECT_GE(issued(outputs[i]), issued(outputs[i + 1])) << outputs[i] << " is released after " << outputs[i + 1];
        EXPECT_GE(issued(outputs.back()), previousPacketLatest) << "packet " << int(type) << " after the one before";
        previousPacketLatest = issued(outputs.front());
    }
}

TEST_F(WT901BDiagram, EveryStartBeginsWithAnEmptyUnsynchronisedBuffer) {
    // The fed counter is not reset by the restart, so the second run's only sample is stamped
    // SampleTime(1).
    engine.Start();
    Feed({Head(G1, 40)});  // 0x50, 0x51, 0x53 and 7 bytes of 0x54
    engine.Stop();
    // Clearing the probes keeps the first run's 0x50, 0x51 and 0x53 elements out of the checks.
    for (auto& entry : probes) entry.second->Clear();
    engine.Start();
    Feed({Tail(G1, 40)});  // without the held 7 bytes the 0x54 packet is incomplete garbage
    EXPECT_TRUE(Written("Magnetic_X").empty());
    // The 0x55 and 0x59 packets are still decoded once the step resynchronises past the four
    // leftover bytes.
    EXPECT_EQ(TimestampsOf("Data0"), std::vector<std::int64_t>{SampleTime(1)});
    EXPECT_EQ(TimestampsOf("Quaternion"), std::vector<std::int64_t>{SampleTime(1)});
    EXPECT_TRUE(Written("date").empty());
}

// ---------------------------------------------------------------------------------------------
// Bad input: no crash, no overrun, no output from bytes that do not form valid packets.

TEST_F(WT901BDiagram, RandomBytesWithoutHeadersWriteNothingAndAGroupBehindThemIsDecoded) {
    // A fixed seed makes the run repeatable. Each 0x55 byte is replaced, so no header can appear
    // anywhere.
    std::mt19937 random(901);
    std::vector<Bytes> samples;
    std::size_t total = 0;
    // Over 40000 bytes, far more than the 8192-byte receive buffer, so the buffer fills while the
    // decoder is unsynchronised.
    while (total < 40000) {
        Bytes sample(std::uniform_int_distribution<std::size_t>(0, 700)(random));
        for (auto& byte : sample) {
            byte = static_cast<std::uint8_t>(random());
            if (byte == 0x55) byte = 0x54;
        }
        total += sample.size();
        samples.push_back(std::move(sample));
    }
    Run(samples);
    EXPECT_EQ(TotalWritten(), 0u);
    Feed({G1});
    // G1 is fed as the sample after all the random ones, so its index is samples.size().
    EXPECT_EQ(TimestampsOf("Quaternion"), std::vector<std::int64_t>{SampleTime(samples.size())});
    EXPECT_EQ(BufferWarnings(), 1u) << "garbage filled the buffer; the warning comes once per run";
}

TEST_F(WT901BDiagram, AStreamOfHeadersOnlyWritesNothing) {
    // Every byte is 0x55: ten of them sum to 850, whose low byte 0x52 never equals the checksum
    // byte 0x55, so no packet validates.
    Run(std::vector<Bytes>(30, Bytes(1000, 0x55)));
    EXPECT_EQ(TotalWritten(), 0u);
}

TEST_F(WT901BDiagram, EmptySamplesWriteNothingAndStillDriveTheDecoder) {
    // The 50 empty samples shift the joined sample to index 50, with the two empty samples after
    // it at 51 and 52.
    std::vector<Bytes> samples(50);
    samples.push_back(Join({G1, Corrupted(PacketOfWords(0x51, {9, 9, 9, 9}), 10), G2}));
    samples.push_back({});  // finds the bad packet at the head
    samples.push_back({});  // resynchronises past it
    Run(samples);
    // G1 is decoded in step 50, and G2 only in step 52.
    EXPECT_EQ(TimestampsOf("Quaternion"), (std::vector<std::int64_t>{SampleTime(50), SampleTime(52)}));
}

TEST_F(WT901BDiagram, ASampleLargerThanTheBufferKeepsItsNewestBytes) {
    // Each joined sample is 12077 bytes. Sample 0 keeps only its newest 8192 bytes, all zeros, so
    // G1 is dropped. Sample 1 keeps bytes that end with G2, so the only date comes from G2 at
    // SampleTime(1). The warning is counted once for the run.
    const Bytes garbage(12000, 0x00);
    Run({Join({G1, garbage}), Join({garbage, G2})});
    EXPECT_EQ(TimestampsOf("date"), std::vector<std::int64_t>{SampleTime(1)}) << "G1 was among the oldest bytes";
    EXPECT_EQ(FirstValuesOf("Data0"), std::vector<double>{2});
    EXPECT_EQ(BufferWarnings(), 1u);
}

TEST_F(WT901BDiagram, ASampleOfManyGroupsResynchronisesInsideItsNewestBytes) {
    std::vector<Bytes> groups;
    // 200 groups with seeds 100 to 299, 77 bytes each.
    for (std::uint16_t seed = 100; seed < 300; ++seed) groups.push_back(Group(seed));
    Bytes stream;
    for (const Bytes& group : groups) stream = Join({stream, group});
    // 15400 bytes: the newest 8192 begin 47 bytes into group 93 (seed 193), inside its 0x55
    // packet, so the step resynchronises on its 0x56 packet and decodes from there to the end.
    Run({stream, {}});
    // The 0x59 packets of group 193 and of the 106 groups after it: 107 elements, all decoded in
    // step 0.
    EXPECT_EQ(TimestampsOf("Quaternion"), std::vector<std::int64_t>(300 - 193, SampleTime(0)));
    std::vector<double> data0;
    // "Data0" starts at 194 because group 193's 0x55 packet was cut.
    for (std::uint16_t seed = 194; seed < 300; ++seed) data0.push_back(seed);
    EXPECT_EQ(FirstValuesOf("Data0"), data0);
}

// A decoder that took one group per step would keep the second group of each sample: its buffer
// would grow by 77 bytes per step until it overflowed and dropped groups.
TEST_F(WT901BDiagram, SamplesOfTwoGroupsEachAreDecodedWholeAndTheBufferNeverFills) {
    std::vector<Bytes> samples;
    std::vector<double> seeds;
    // 150 samples of two groups each, with seeds 1 to 300 in feed order.
    for (std::uint16_t seed = 1; seed <= 300; seed += 2) {
        samples.push_back(Join({Group(seed), Group(seed + 1)}));
        seeds.insert(seeds.end(), {double(seed), double(seed + 1)});
    }
    Run(samples);
    EXPECT_EQ(FirstValuesOf("Data0"), seeds);
    EXPECT_EQ(Written("Quaternion").size(), seeds.size());
    // Decoding the whole of each sample in its step keeps the buffer from filling, so no overflow
    // warning appears.
    EXPECT_EQ(BufferWarnings(), 0u);
}

}  // namespace
