// The data formats of `dozeru run`: what feeds read from their files, and what recorders write
// for the element types that no component of the package produces yet (text, bytes, integers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DODOTypes.h"
#include "DozeruEngine.h"
#include "DozeruHostModules.h"
#include "DozeruRun.h"
#include "EchoedText.h"
#include "FeedData.h"
#include "Recorders.h"

namespace pellmora::test {
namespace {

using dozeru::FeedKind;
using dozeru::FeedStatement;
using namespace std::string_literals;

// Checks what LoadFeedData makes of text, byte and CSV files, how a Recorder writes one element of
// each type as a CSV row, and how Echoed shows outside text in messages. Feed builds a
// FeedStatement for the fixed target d.input with a chosen kind, chunk size and path. Samples cuts
// a FeedData back into one byte string per sample, using item count times item size. The recorder
// test wires an Engine with one HostSource and one probe feeding the Recorder. It starts the
// engine, writes, waits for idle, stops and closes the recorder before reading the file.
FeedStatement Feed(FeedKind kind, const std::string& path, std::int32_t chunkBytes = dozeru::DefaultChunkBytes) {
    return {{"d", "input"}, kind, chunkBytes, path, 0};
}

std::vector<std::string> Samples(const dozeru::FeedData& data) {
    std::vector<std::string> samples;
    for (std::size_t i = 0; i < data.Count(); ++i)
        samples.emplace_back(reinterpret_cast<const char*>(data.Data(i)),
                             static_cast<std::size_t>(data.Items(i)) * DODO::ItemSize(data.typeCode));
    return samples;
}

// Columns: the text file; the samples it gives (each ends in its 0 byte).
struct TextCase {
    const char* file;
    std::vector<std::string> samples;
};

// Gives gtest a readable case name in failure output instead of a dump of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << "file \"" << c.file << "\""; }

class TextFeedTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFeedTest, GivesOneZeroEndedSamplePerLine) {
    ScratchFolder folder;
    const dozeru::FeedData data = dozeru::LoadFeedData(Feed(FeedKind::Text, folder.Write("t.txt", GetParam().file)));
    EXPECT_EQ(data.typeCode, DODO::TypeTextAscii);
    EXPECT_EQ(Samples(data), GetParam().samples) << GetParam().file;
}

// Cases cover LF and CRLF endings, a last line without an end, and empty lines giving a sample of
// only the 0 byte. They also cover backslash escapes in the file (\r, \n, \t, \\, \xHH, even \x00)
// decoded into real bytes, and an empty file giving no samples.
INSTANTIATE_TEST_SUITE_P(
    Files, TextFeedTest,
    ::testing::Values(TextCase{"$GNRMC,1\n$GNGNS,2\n", {"$GNRMC,1\0"s, "$GNGNS,2\0"s}},
                      TextCase{"crlf\r\nlast without end", {"crlf\0"s, "last without end\0"s}},
                      TextCase{"\n\n", {"\0"s, "\0"s}},
                      TextCase{"a\\r\\nb\\tc\\\\d", {"a\r\nb\tc\\d\0"s}},
                      TextCase{"\\x00\\x7f\\xFF\\x41", {"\0\x7f\xff\x41\0"s}},
                      TextCase{"", {}}));

TEST(FeedDataTest, BytesComeInChunksTheLastShorter) {
    ScratchFolder folder;
    const std::string path = folder.Write("b.bin", "0123456789");
    // Ten bytes in chunks of 4 give samples of 4, 4 and 2 bytes. The capacity is the chunk size,
    // not the longest sample.
    const dozeru::FeedData data = dozeru::LoadFeedData(Feed(FeedKind::Bytes, path, 4));
    EXPECT_EQ(data.typeCode, DODO::TypeUnsignedInteger8);
    EXPECT_EQ(data.capacity, 4);
    EXPECT_EQ(Samples(data), (std::vector<std::string>{"0123", "4567", "89"}));
}

TEST(FeedDataTest, CsvRowsBecomeVectorsOfTheirLength) {
    ScratchFolder folder;
    // Spaces around values are accepted and the blank line yields no sample. The capacity is the
    // longest row, here 3.
    const dozeru::FeedData data =
        dozeru::LoadFeedData(Feed(FeedKind::Int32, folder.Write("i.csv", " 1, -2 ,3\n\n-2147483648\n")));
    ASSERT_EQ(data.Count(), 2u);
    EXPECT_EQ(data.capacity, 3);
    EXPECT_EQ(data.Items(0), 3);
    EXPECT_EQ(data.Items(1), 1);
    std::int32_t values[4];
    // Samples are packed with no padding to capacity: row one fills indices 0 to 2 (1, -2, 3), so
    // row two's single value sits at index 3.
    std::memcpy(values, data.bytes.data(), sizeof values);
    EXPECT_EQ(values[1], -2);
    EXPECT_EQ(values[3], INT32_MIN);
}

// One element of each type through a host source into a recorder. Columns: type code; the
// element's items as bytes; the row written.
struct RecordCase {
    const char* name;
    std::uint64_t typeCode;
    std::string items;
    std::string row;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class RecorderTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecorderTest, WritesOneCsvRowPerElement) {
    const RecordCase& c = GetParam();
    ScratchFolder folder;
    const std::size_t itemSize = DODO::ItemSize(c.typeCode);
    // For example, the Float64 case has 32 bytes of 8-byte items, so 4 items.
    const auto count = static_cast<std::int32_t>(c.items.size() / itemSize);
    {
        dozeru::Recorder recorder(folder / "out/r.csv");
        dozeru::Engine engine;
        // The source capacity equals the element's item count, raised to 1 when the count is 0.
        dozeru::HostSource& source = engine.AddSource("source", c.typeCode, std::max(count, 1));
        recorder.Attach(engine.AddProbe("recorder", source.Out()));
        engine.Start();
        source.Write(1234, c.items.data(), count);
        // The write must reach the probe before Stop, or the recorder would count no element.
        // Close reports a failure through error and its return value.
        ASSERT_TRUE(engine.WaitUntilIdle(std::chrono::seconds(10)));
        engine.Stop();
        std::string error;
        ASSERT_TRUE(recorder.Close(error)) << error;
        EXPECT_EQ(recorder.Count(), 1u);
    }
    // A row is the time 1234, the item count and then each item, comma-separated.
    EXPECT_EQ(ReadFile(folder / "out/r.csv"), "1234," + std::to_string(count) + c.row + "\n");
}

template <class T>
std::string Bytes(std::initializer_list<T> values) {
    std::string bytes;
    // Copies each value's bytes as they lie in memory, so the items are in host byte order.
    for (T value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

// Floats print in shortest round-trip form: 0.1f as 0.1, 2.0 as 2, and the denormal as 5e-324.
// Integers cover their full range, and u8 prints as numbers. Text is quoted, doubling inner quotes
// and escaping backslash and control or non-ASCII bytes as uppercase \xHH. It stops at the 0 byte,
// so rest is not written while the count still includes it.
INSTANTIATE_TEST_SUITE_P(
    Types, RecorderTest,
    ::testing::Values(
        RecordCase{"Float64", DODO::TypeFloat64, Bytes<double>({0.1, -1e300, 5e-324, 2.0}), ",0.1,-1e+300,5e-324,2"},
        RecordCase{"Float32", DODO::TypeFloat32, Bytes<float>({0.1f}), ",0.1"},
        RecordCase{"Integer32", DODO::TypeInteger32, Bytes<std::int32_t>({-7, 2147483647}), ",-7,2147483647"},
        RecordCase{"UnsignedInteger8", DODO::TypeUnsignedInteger8, "\x00\xff"s, ",0,255"},
        RecordCase{"UnsignedInteger64", DODO::TypeUnsignedInteger64, Bytes<std::uint64_t>({18446744073709551615u}),
                   ",18446744073709551615"},
        RecordCase{"Text", DODO::TypeTextAscii, "say \"hi\"\\\r\n\t\x01\xe9\0rest"s,
                   ",\"say \"\"hi\"\"\\\\\\r\\n\\t\\x01\\xE9\""}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// Outside text echoed in a message. Columns: the text; its echo.
TEST(EchoedTextTest, ShowsEveryByteOnOneShortLine) {
    // Printable ASCII and valid UTF-8 pass unchanged, while backslash doubles and control bytes,
    // DEL and 0 become \xHH. Invalid, overlong, surrogate and cut UTF-8 bytes are escaped one by
    // one. Only the first 80 input bytes are shown, followed by "... (N bytes)" with the full
    // length. The 100 0xFF bytes therefore show 80 escapes even though the output is longer than
    // 80 characters.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain words", "plain words"},
        {"nul\0inside"s, "nul\\x00inside"},
        {"tab\tline\nend\x7F", "tab\\x09line\\x0Aend\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},   // valid UTF-8 stays
        {"\xFF\xC3(\xC0\xAF\xED\xA0\x80", "\\xFF\\xC3(\\xC0\\xAF\\xED\\xA0\\x80"},  // invalid, overlong, surrogate
        {"\xE2\x82", "\\xE2\\x82"},                                    // cut sequence
        {std::string(80, 'x'), std::string(80, 'x')},
        {std::string(81, 'x'), std::string(80, 'x') + "... (81 bytes)"},
        {std::string(100, '\xFF'), [] {
             std::string echo;
             for (int i = 0; i < 80; ++i) echo += "\\xFF";
             return echo + "... (100 bytes)";
         }()},
    };
    // Quoted shows the input in the failure message, so an unprintable case can still be told
    // apart.
    for (const auto& [text, echo] : cases) EXPECT_EQ(dozeru::Echoed(text), echo) << dozeru::Quoted(text);
}

}  // namespace
}  // namespace pellmora::test
