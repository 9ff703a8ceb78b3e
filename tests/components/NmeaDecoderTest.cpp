// NMEA_GNS_Decoder and NMEA_RMC_Decoder through the loaded package: accepted sentences with their
// ten outputs, rejected and malformed samples, the first-occurrence rule, "DebugOut" reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DefinitionChecks.h"
#include "PackageFixture.h"

namespace {

using namespace std::string_literals;
using Values = std::vector<double>;  // one output element's values (Integer32 widened)

// Besides naming the model, these strings choose the tables in OutputNames and PublicationOrder.
constexpr const char* Gns = "NMEA_GNS_Decoder";
constexpr const char* Rmc = "NMEA_RMC_Decoder";
// Feed's default timestamp. The accepted cases require every output to carry it.
constexpr std::int64_t SampleTime = 1'234'567'890;

const std::vector<const char*>& OutputNames(const std::string& model) {
    // Both lists follow output row order, so a row index means the same output in probes, test
    // tables and messages.
    static const std::vector<const char*> gns{"UTCtime", "latitude", "NS",   "longitude", "EW",
                                              "status",  "SatelliteNumber", "HDOP", "altitude",  "geoid"};
    static const std::vector<const char*> rmc{"UTCtime", "status", "latitude", "NS",   "longitude",
                                              "EW", "Speed_in_knot", "TrueCourseAngle", "date", "FAA_mode_indicator"};
    // Compares the text of the strings. Any model other than the GNS name gets the RMC tables.
    return model == Gns ? gns : rmc;
}

// Rows in the order the decoder publishes them: positions last, longitude before latitude.
const std::vector<int>& PublicationOrder(const std::string& model) {
    // Entries are row indices: for GNS, longitude (row 3) is published before latitude (row 1),
    // and both come last.
    static const std::vector<int> gns{0, 2, 4, 5, 6, 7, 8, 9, 3, 1};
    static const std::vector<int> rmc{0, 1, 3, 5, 6, 7, 8, 9, 4, 2};
    return model == Gns ? gns : rmc;
}

// "$<body>*<checksum>\r\n" with the XOR checksum of the body.
std::string Nmea(const std::string& body) {
    unsigned checksum = 0;
    // The checksum is the XOR of the body's bytes. For example, the body "A" gives 0x41, which is
    // printed as "41".
    for (unsigned char c : body) checksum ^= c;
    char hex[3];
    // XOR of bytes stays below 256, so two upper-case hex digits plus the terminator fill `hex`
    // exactly.
    std::snprintf(hex, sizeof hex, "%02X", checksum);
    return "$" + body + "*" + hex + "\r\n";
}

// The value a single-precision field yields.
double Single(double v) { return static_cast<float>(v); }
// Degrees of ddmm.mmmm.
double Degrees(int degrees, double minutes) { return degrees + minutes / 60; }

// A text sample as the element holds it: the text and its 0 byte.
std::string Sample(const std::string& text) { return text + '\0'; }

// Build must run first. Row i of `probes` is output OutputNames(model)[i], which is what
// ValuesOf's row argument refers to.
class NmeaDiagram : public pellmora::test::DiagramTest {
protected:
    // A decoder "dec" fed by a text source of `capacity` bytes per element, a probe per output.
    void Build(const std::string& model, std::int32_t capacity, bool debug = false) {
        decoder = &Add(model, "dec");
        // DebugOut is only touched when requested, so the other tests run with the definition's
        // default of false.
        if (debug) Set(*decoder, "DebugOut", "true");
        source = &Source("feed", DODO::TypeTextAscii, capacity);
        Connect(*source, *decoder, "NMEA_text");
        for (const char* name : OutputNames(model)) probes.push_back(&Probe(*decoder, name));
    }
    void Feed(const std::string& bytes, std::int64_t timestamp = SampleTime) {
        // Writes every byte, including a trailing 0 byte if there is one, as one element of that
        // many bytes.
        ASSERT_TRUE(source->Write(timestamp, bytes.data(), static_cast<std::int32_t>(bytes.size())));
    }
    void ExpectEachOutput(std::size_t count) {
        for (dozeru::HostProbe* probe : probes) Expect(*probe, count);
    }
    void ExpectNothingWritten() {
        // Waiting until idle first means "no output" is checked only after the sample has been
        // processed.
        ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
        for (std::size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i]->Count(), 0u) << "output row " << i;
        EXPECT_TRUE(engine.ComponentsEndedInError().empty());
    }
    // Sample `index` of output row `row`, its values widened to double.
    Values ValuesOf(std::size_t row, std::size_t index = 0) const {
        // at() throws if the probe holds fewer samples than requested, instead of reading out of
        // range.
        const dozeru::ProbeSample sample = probes[row]->Samples().at(index);
        // Character codes, counts and dates are Integer32 outputs; they are widened so one table
        // type can hold every row.
        if (DODO::ElementTypeOf(sample.typeCode) == DODO::TypeFloat64) return sample.Values<double>();
        const auto codes = sample.Values<std::int32_t>();
        return Values(codes.begin(), codes.end());
    }
    std::vector<std::string> DecoderReports() const {
        std::vector<std::string> reports;
        for (const std::string& text : log.Texts(DODO::ReportInformation))
            if (text.rfind("component dec: ", 0) == 0) reports.push_back(text);
        return reports;
    }

    DODOComponent* decoder = nullptr;
    dozeru::HostSource* source = nullptr;
    std::vector<dozeru::HostProbe*> probes;
};

// Columns: what the case shows, model, sample bytes, expected values of each output in row
// order. Values compare to 1e-12 relative (the degree-minute arithmetic rounds); a value not
// narrowed to single precision differs by about 1e-8 relative and fails.
struct AcceptedCase {
    const char* what;
    const char* model;
    std::string bytes;
    std::vector<Values> outputs;
};

void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.model << ": " << c.what; }

class NmeaAccepted : public NmeaDiagram, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(NmeaAccepted, WritesEveryOutputOnceWithTheSampleTimestampInPublicationOrder) {
    const AcceptedCase& c = GetParam();
    // The source's capacity equals the sample's size, so each sample fills exactly one element.
    Build(c.model, static_cast<std::int32_t>(c.bytes.size()));
    engine.Start();
    Feed(c.bytes);
    ExpectEachOutput(1);
    // Waiting until idle after the first output per probe lets the Count() check below catch a
    // second write.
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    for (std::size_t row = 0; row < c.outputs.size(); ++row) {
        const Values actual = ValuesOf(row);
        ASSERT_EQ(actual.size(), c.outputs[row].size()) << OutputNames(c.model)[row];
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], c.outputs[row][i], 1e-12 * std::max(1.0, std::fabs(c.outputs[row][i])))
                << OutputNames(c.model)[row] << "[" << i << "]";
        EXPECT_EQ(probes[row]->Samples()[0].timestamp, SampleTime) << OutputNames(c.model)[row];
        EXPECT_EQ(probes[row]->Count(), 1u) << OutputNames(c.model)[row];
    }
    // Publication times only need to rise or stay equal along PublicationOrder; equal issue times
    // pass.
    std::int64_t previous = 0;
    for (int row : PublicationOrder(c.model)) {
        const std::int64_t issued = probes[row]->Samples()[0].timeOfIssue;
        EXPECT_GE(issued, previous) << OutputNames(c.model)[row] << " published out of order";
        previous = issued;
    }
    EXPECT_TRUE(DecoderReports().empty()) << "DebugOut is false by default";
}

const std::string RealRmc = Nmea("GNRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,D,V");
// Single-character fields come out as their character codes, for example 'A' as 65 and 'D' as 68.
// 4807.038 splits into 48 degrees and 7.038 minutes.
const std::vector<Values> RealRmcOutputs{{123519.0}, {65},           {Degrees(48, 7.038)}, {78},     {Degrees(11, 31)},
                                         {69},       {Single(22.4)}, {Single(84.4)},       {230394}, {68}};
// The GNS mode field "RRAN" fills the three-item status output with its first three characters.
const std::string RealGns = Nmea("GNGNS,014035.37,4332.69262,S,17235.48549,E,RRAN,13,0.9,25.63,11.24,,,V");
// The time's fraction is not a float: a time narrowed to single precision fails.
const std::vector<Values> RealGnsOutputs{{14035.37},     {Degrees(43, 32.69262)}, {83}, {Degrees(172, 35.48549)},
                                         {69},           {82, 82, 65},            {13}, {Single(0.9)},
                                         {Single(25.63)}, {Single(11.24)}};

// In the version 4.1 row, "130" reads as 1 degree 30 minutes = 1.5, and "45" as 45 minutes = 0.75.
// In the strtol row, "-130" splits into −2 degrees and 70 minutes, "0x10" gives 16, and
// 99999999999 keeps only its low 32 bits: 99999999999 − 23 × 4294967296 = 1215752191. The byte
// \xC1 becomes 193 − 256 = −63. The wrong-checksum row is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Sentences, NmeaAccepted,
    ::testing::Values(
        AcceptedCase{"version 4.1 RMC sentence", Rmc, Sample(Nmea("GNRMC,,A,130,N,45,E,2.5,90.5,,,,A,V")),
                     {{0}, {65}, {1.5}, {78}, {0.75}, {69}, {2.5}, {90.5}, {0}, {65}}},
        AcceptedCase{"no-fix RMC sentence", Rmc, Sample(Nmea("GNRMC,,V,,,,,,,,,,N,V")),
                     {{0}, {86}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {78}}},
        AcceptedCase{"full RMC sentence", Rmc, Sample(RealRmc), RealRmcOutputs},
        AcceptedCase{"full GNS sentence", Gns, Sample(RealGns), RealGnsOutputs},
        AcceptedCase{"wrong checksum", Rmc, Sample(RealRmc.substr(0, RealRmc.size() - 4) + "00\r\n"), RealRmcOutputs},
        AcceptedCase{"no checksum after the '*'", Gns, Sample("$GNGNS,1,,,,,AN,,,,,,,V*"),
                     {{1}, {0}, {0}, {0}, {0}, {65, 78, 0}, {0}, {0}, {0}, {0}}},
        AcceptedCase{"one-character mode field: 0 beyond it", Gns, Sample(Nmea("GNGNS,,,,,,A,7,,,,,,V")),
                     {{0}, {0}, {0}, {0}, {0}, {65, 0, 0}, {7}, {0}, {0}, {0}}},
        AcceptedCase{"empty mode field", Gns, Sample(Nmea("GNGNS,,,,,,,7,,,,,,V")),
                     {{0}, {0}, {0}, {0}, {0}, {0, 0, 0}, {7}, {0}, {0}, {0}}},
        AcceptedCase{"tag inside a line after other talkers", Gns,
                     Sample(Nmea("GPGGA,014035.00,4332.69,S,17235.48,E,1,08,0.9,25.6,M,11.2,M,,") + "noise" + RealGns),
                     RealGnsOutputs},
        AcceptedCase{"only the first of two sentences", Rmc,
                     Sample(RealRmc + Nmea("GNRMC,,A,130,N,45,E,2.5,90.5,,,,A,V")), RealRmcOutputs},
        AcceptedCase{"a short sentence continued by the next line's fields", Rmc,
                     Sample("$GNRMC,081836.75,A,3751.65,S\r\n" + Nmea("GPVTG,14507.36,E,0.5,1.5,010203,,,A,V")),
                     {{81836.75}, {65}, {Degrees(37, 51.65)}, {83}, {Degrees(145, 7.36)}, {69}, {0.5}, {1.5},
                      {10203}, {65}}},
        AcceptedCase{"strtod and strtol read what they can", Rmc,
                     Sample(Nmea("GNRMC, 5,A,-130,N,1e2,E,0x10,12abc,99999999999,,,A,V")),
                     {{5}, {65}, {Degrees(-2, 70)}, {78}, {1}, {69}, {16}, {12}, {1215752191}, {65}}},
        AcceptedCase{"bytes above 127 are signed character codes", Rmc,
                     Sample(Nmea("GNRMC,,\xC1,,\xFF,,E,,,,,,\x80,V")),
                     {{0}, {-63}, {0}, {-1}, {0}, {69}, {0}, {0}, {0}, {-128}}},
        AcceptedCase{"a sample without a 0 byte ends at its vector size", Gns, RealGns, RealGnsOutputs},
        AcceptedCase{"text after the fourteenth field is ignored", Rmc,
                     Sample(RealRmc.substr(0, RealRmc.size() - 2) + ",V,1,2,3" + std::string(4000, '9')),
                     RealRmcOutputs}));

// Columns: what the case shows, model, sample bytes (the source's capacity is their size).
struct RejectedCase {
    const char* what;
    const char* model;
    std::string bytes;
};

void PrintTo(const RejectedCase& c, std::ostream* out) { *out << c.model << ": " << c.what; }

class NmeaRejected : public NmeaDiagram, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(NmeaRejected, WritesNothingAndReportsNothing) {
    const RejectedCase& c = GetParam();
    // An empty sample gets capacity 1 so the source can still be built, while zero bytes are
    // written.
    Build(c.model, std::max<std::int32_t>(1, static_cast<std::int32_t>(c.bytes.size())));
    engine.Start();
    Feed(c.bytes);
    ExpectNothingWritten();
    EXPECT_TRUE(DecoderReports().empty());
    // A rejected sample raises no error either, so the component keeps running.
    EXPECT_TRUE(log.Texts(DODO::ReportErrorLevel).empty());
}

std::string HighBytes() {
    std::string bytes;
    // 128 + i % 128 runs through every byte from 128 to 255, repeated over 4096 bytes.
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(128 + i % 128);
    return bytes;
}

// Only a GN talker with 14 fields and status V is accepted; S, C and U are refused. The first
// matching tag decides: when that sentence is rejected, a valid later one is ignored.
INSTANTIATE_TEST_SUITE_P(
    Sentences, NmeaRejected,
    ::testing::Values(
        RejectedCase{"GP talker RMC", Rmc, Sample(Nmea("GPRMC,,A,130,N,45,E,2.5,90.5,,,,A,V"))},
        RejectedCase{"GP talker GNS", Gns, Sample(Nmea("GPGNS,014035.00,4332.69,S,17235.48,E,RR,13,0.9,25.6,11.2,,,V"))},
        RejectedCase{"GNS sentence to the RMC decoder", Rmc, Sample(RealGns)},
        RejectedCase{"lower-case tag", Rmc, Sample("$gnrmc,,A,130,N,45,E,2.5,90.5,,,,A,V*00")},
        RejectedCase{"13 fields (NMEA 2.3 layout)", Rmc,
                     Sample(Nmea("GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A"))},
        RejectedCase{"13 fields of GNS", Gns, Sample(Nmea("GNGNS,014035.00,4332.69,S,17235.48,E,RR,13,0.9,25.6,11.2,,"))},
        RejectedCase{"navigational status S", Rmc, Sample(Nmea("GNRMC,,A,130,N,45,E,2.5,90.5,,,,A,S"))},
        RejectedCase{"navigational status C", Gns, Sample(Nmea("GNGNS,,,,,,A,7,,,,,,C"))},
        RejectedCase{"navigational status U", Rmc, Sample(Nmea("GNRMC,,A,130,N,45,E,2.5,90.5,,,,A,U"))},
        RejectedCase{"empty fields only", Rmc, Sample("$GNRMC,,,,,,,,,,,,,*")},
        RejectedCase{"no '*' before the end", Rmc, Sample("$GNRMC,,A,130,N,45,E,2.5,90.5,,,,A,V")},
        RejectedCase{"tag at the very end", Rmc, Sample("$GPGGA,1,2\r\n$GNRMC")},
        RejectedCase{"tag and one character at the end", Gns, Sample("$GNGNS,")},
        RejectedCase{"the first sentence rejected, a later one ignored", Rmc,
                     Sample(Nmea("GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A") + RealRmc)},
        RejectedCase{"the text ends at its first 0 byte", Rmc,
                     "$GNRMC,,A\0,130,N,45,E,2.5,90.5,,,,A,V*00\r\n"s},
        RejectedCase{"first thirteen fields longer than the private copy", Rmc,
                     Sample("$GNRMC," + std::string(600, '1') + ",A,130,N,45,E,2.5,90.5,,,,A,V*00")},
        RejectedCase{"not NMEA at all", Gns, Sample("The quick brown fox, jumps * over the lazy dog. $$$ $GN")},
        RejectedCase{"bytes above 127", Rmc, HighBytes()},
        RejectedCase{"a 1 MB sample without a tag", Rmc, std::string(1 << 20, '$')},
        RejectedCase{"an element of vector size 0", Gns, ""}));

TEST(NmeaDefinition, BothModelsHaveTheirInputOutputAndPropertyRows) {
    using pellmora::test::ExpectedOutputRow;
    constexpr std::uint64_t F64 = DODO::TypeFloat64, I32 = DODO::TypeInteger32;
    // Each row gives an output's name, element type and item count in row order; only GNS status
    // has three items.
    const std::vector<std::pair<const char*, std::vector<ExpectedOutputRow>>> models{
        {Gns,
         {{"UTCtime", F64, 1}, {"latitude", F64, 1}, {"NS", I32, 1}, {"longitude", F64, 1}, {"EW", I32, 1},
          {"status", I32, 3}, {"SatelliteNumber", I32, 1}, {"HDOP", F64, 1}, {"altitude", F64, 1},
          {"geoid", F64, 1}}},
        {Rmc,
         {{"UTCtime", F64, 1}, {"status", I32, 1}, {"latitude", F64, 1}, {"NS", I32, 1}, {"longitude", F64, 1},
          {"EW", I32, 1}, {"Speed_in_knot", F64, 1}, {"TrueCourseAngle", F64, 1}, {"date", I32, 1},
          {"FAA_mode_indicator", I32, 1}}}};
    for (const auto& [model, outputs] : models) {
        SCOPED_TRACE(model);
        const DODOComponentDefinition* definition = pellmora::test::ExpectDefinition(model, 1, outputs);
        ASSERT_NE(definition, nullptr);
        ASSERT_EQ(DODO::RowCount(definition->inputs), 1);
        pellmora::test::ExpectInputRow(definition->inputs[0], "NMEA_text", DODO::TypeTextAscii, DODO::FifoReader);
        ASSERT_EQ(DODO::RowCount(definition->properties), 1);
        const DODOPropertyDefinition& debug = definition->properties[0];
        EXPECT_STREQ(debug.name, "DebugOut");
        EXPECT_EQ(debug.defaultValue->GetKind(), DODOPropertyValue::Kind::Boolean);
        EXPECT_FALSE(debug.defaultValue->AsBoolean());
        // The flags, in the order listed, must all be off except choicesLocked.
        EXPECT_EQ(std::vector<int>({debug.flags.mustBeSet, debug.flags.changeableWhileRunning, debug.flags.readOnly,
                                    debug.flags.choicesLocked, debug.flags.groupMarker}),
                  std::vector<int>({0, 0, 0, 1, 0}));
    }
}

// Three samples with different contents go through one decoder. The GP-talker sample is rejected,
// so each output gets two elements, the second stamped 3.
TEST_F(NmeaDiagram, EachSampleIsDecodedOnItsOwn) {
    Build(Rmc, 256);
    engine.Start();
    Feed(Sample(RealRmc), 1);
    Feed(Sample(Nmea("GPRMC,,A,130,N,45,E,2.5,90.5,,,,A,V")), 2);
    Feed(Sample(Nmea("GNRMC,,V,,,,,,,,,,N,V")), 3);
    ExpectEachOutput(2);
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    for (std::size_t row = 0; row < probes.size(); ++row) {
        ASSERT_EQ(probes[row]->Count(), 2u) << OutputNames(Rmc)[row];
        EXPECT_EQ(probes[row]->Samples()[1].timestamp, 3) << OutputNames(Rmc)[row];
    }
    // The no-fix third sample leaves UTCtime, latitude and date at 0, even though the first sample
    // had set them.
    EXPECT_EQ(ValuesOf(0, 1), Values{0}) << "no field of the longer first sentence leaks into the third";
    EXPECT_EQ(ValuesOf(2, 1), Values{0});
    EXPECT_EQ(ValuesOf(8, 1), Values{0});
}

// A report is written for each sample containing the tag, rejected ones included, starting at the
// tag. "no sentence here" gives no report, and only the third sample produces outputs.
TEST_F(NmeaDiagram, DebugOutReportsEverySampleWithTheTagFromTheTagOn) {
    Build(Gns, 512, true);
    engine.Start();
    Feed(Sample("no sentence here"));
    Feed(Sample("junk $GNGNS,1,2,3"));
    Feed(Sample("$GPGGA,x\r\n" + RealGns));
    Feed(RealGns.substr(0, 20));  // no 0 byte: the report ends at the vector size
    ExpectEachOutput(1);
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    EXPECT_EQ(DecoderReports(), (std::vector<std::string>{"component dec: $GNGNS,1,2,3", "component dec: " + RealGns,
                                                          "component dec: " + RealGns.substr(0, 20)}));
}

// Two decoders read the same element. The second must decode the same date as the first, which
// shows that neither changed the bytes they share.
TEST_F(NmeaDiagram, TheSharedElementIsNotAltered) {
    Build(Rmc, 256);
    DODOComponent& second = Add(Rmc, "second");
    Connect(*source, second, "NMEA_text");  // a second reader of the same elements
    dozeru::HostProbe& secondDate = Probe(second, "date");
    engine.Start();
    Feed(Sample(RealRmc));
    ExpectEachOutput(1);
    Expect(secondDate, 1);
    // 230394 is read as an integer, so the date is exact for both readers.
    EXPECT_EQ(secondDate.Samples()[0].Values<std::int32_t>(), std::vector<std::int32_t>{230394});
    EXPECT_EQ(ValuesOf(8), Values{230394});
}

}  // namespace
