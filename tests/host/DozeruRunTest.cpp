// End-to-end runs of `dozeru run`: the real executable, the real package, diagram files and
// data in a scratch folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DozeruRun.h"

namespace pellmora::test {
namespace {

const std::string Package = PELLMORA_PACKAGE_PATH;

std::vector<double> Numbers(const std::vector<std::string>& fields, std::size_t from) {
    std::vector<double> numbers;
    for (std::size_t i = from; i < fields.size(); ++i) numbers.push_back(std::strtod(fields[i].c_str(), nullptr));
    return numbers;
}

// Exact comparison: a recorded double must read back to the bits that were fed.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(DozeruRunTest, UnitDelayExampleRecordsTheInputDelayedByThreeSamples) {
    ScratchFolder folder;
    const std::string examples = PELLMORA_EXAMPLES_DIR;
    std::filesystem::copy(examples + "/unit_delay.diagram", folder / "unit_delay.diagram");
    std::filesystem::create_directories(folder / "data");
    std::filesystem::copy(examples + "/data/sine_pairs.csv", folder / "data/sine_pairs.csv");

    const DozeruResult result = RunDozeru({"run", folder / "unit_delay.diagram", "--package", Package});
    ASSERT_EQ(result.status, 0) << result.output;

    const std::vector<std::string> input = ReadLines(folder / "data/sine_pairs.csv");
    const std::vector<std::string> output = ReadLines(folder / "out/unit_delay.csv");
    ASSERT_EQ(output.size(), input.size());
    std::int64_t previousTimestamp = 0;
    for (std::size_t row = 0; row < output.size(); ++row) {
        const std::vector<std::string> fields = SplitCsv(output[row]);
        ASSERT_EQ(fields.size(), 4u) << "row " << row << ": " << output[row];
        const std::int64_t timestamp = std::strtoll(fields[0].c_str(), nullptr, 10);
        EXPECT_GE(timestamp, previousTimestamp) << "row " << row;  // microseconds: two steps may share one
        previousTimestamp = timestamp;
        EXPECT_EQ(fields[1], "2") << "row " << row;
        const std::vector<double> expected =
            row < 3 ? std::vector<double>{0.0, 0.0} : Numbers(SplitCsv(input[row - 3]), 0);
        const std::vector<double> recorded = Numbers(fields, 2);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(SameBits(recorded[i], expected[i])) << "row " << row << " item " << i << ": " << output[row];
    }
}

// 100,000 samples fed as fast as the diagram takes them: every one comes out, in order.
TEST(DozeruRunTest, LosesNoSampleOfAFastFeed) {
    constexpr int Samples = 100000;
    ScratchFolder folder;
    std::string data;
    char number[32];
    for (int i = 0; i < Samples; ++i) {
        std::snprintf(number, sizeof number, "%.17g\n", i / 7.0);
        data += number;
    }
    folder.Write("ramp.csv", data);
    const std::string diagram = folder.Write("ramp.diagram",
                                             "component d UnitDelay\n"
                                             "feed d.input float64 ramp.csv\n"
                                             "record d.output out/ramp.csv\n"
                                             "run\n");

    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    ASSERT_EQ(result.status, 0) << result.output;

    const std::vector<std::string> rows = ReadLines(folder / "out/ramp.csv");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(Samples));
    for (int i = 1; i < Samples; ++i) {
        const std::vector<std::string> fields = SplitCsv(rows[static_cast<std::size_t>(i)]);
        ASSERT_EQ(fields.size(), 3u) << rows[static_cast<std::size_t>(i)];
        ASSERT_TRUE(SameBits(std::strtod(fields[2].c_str(), nullptr), (i - 1) / 7.0)) << "row " << i << ": " << fields[2];
    }
}

TEST(DozeruRunTest, ComponentErrorEndsWithStatusOneAndNamesTheInstance) {
    ScratchFolder folder;
    folder.Write("one.csv", "1\n");
    const std::string diagram = folder.Write("zero.diagram",
                                             "component late UnitDelay\n"
                                             "set late.delay_length 0\n"
                                             "feed late.input float64 one.csv\n"
                                             "record late.output out/late.csv\n"
                                             "run\n");
    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("component late: delay_length must lie between 1 and 2147483647 (it is 0)"),
              std::string::npos)
        << result.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "out/late.csv"));
}

#ifndef _WIN32
// Ctrl-C during `run for`: the run stops early, in order, and the recorded rows are whole. (On
// Windows Ctrl-C comes through the console, which a test cannot send to one child alone.)
TEST(DozeruRunTest, InterruptStopsInOrderAndKeepsCompleteRows) {
    ScratchFolder folder;
    std::string data;
    for (int i = 0; i < 100000; ++i) data += std::to_string(i) + ".5\n";
    folder.Write("slow.csv", data);
    const std::string diagram = folder.Write("slow.diagram",
                                             "component d UnitDelay\n"
                                             "feed d.input float64 slow.csv period=1000\n"
                                             "record d.output out/slow.csv\n"
                                             "run for 60\n");
    const auto started = std::chrono::steady_clock::now();
    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package}, [](pid_t child) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        kill(child, SIGINT);
    });
    EXPECT_EQ(result.status, 130) << result.output;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    const std::string recorded = ReadFile(folder / "out/slow.csv");
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back(), '\n');
    const std::vector<std::string> rows = ReadLines(folder / "out/slow.csv");
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(SplitCsv(rows[i]).at(2), std::to_string(i - 1) + ".5") << "row " << i;
}

#endif

TEST(DozeruRunTest, BadArgumentsEndWithStatusTwo) {
    EXPECT_EQ(RunDozeru({"run"}).status, 2);
    EXPECT_EQ(RunDozeru({"run", "a.diagram", "--for", "soon"}).status, 2);
    EXPECT_EQ(RunDozeru({"run", "/nonexistent/a.diagram"}).status, 2);
    const DozeruResult folder = RunDozeru({"run", "/"});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.output.find("cannot read the diagram file /"), std::string::npos) << folder.output;
    const DozeruResult help = RunDozeru({"run", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: dozeru run DIAGRAM [--package PATH] [--for SECONDS]"), std::string::npos);
}

// Bad diagrams. Columns: what is wrong; the diagram's lines after the two common ones
// ("component d UnitDelay", "record d.output out/d.csv"); the line the error names; a
// fragment of the error text.
struct BadDiagram {
    const char* name;
    const char* body;
    int line;
    const char* fragment;
};

void PrintTo(const BadDiagram& bad, std::ostream* out) { *out << bad.name; }

class BadDiagramTest : public ::testing::TestWithParam<BadDiagram> {};

TEST_P(BadDiagramTest, NamesFileAndLineAndRunsNothing) {
    const BadDiagram& bad = GetParam();
    ScratchFolder folder;
    folder.Write("ramp.csv", "1\n2\n");
    folder.Write("bad.csv", "1\n2\n3,x\n");
    folder.Write("big.txt", "2147483648\n");
    folder.Write("escape.txt", "fine\\r\\n\nnot \\q fine\n");
    folder.Write("lines.txt", "$GNRMC\n");
    const std::string diagram =
        folder.Write("bad.diagram", std::string("component d UnitDelay\nrecord d.output out/d.csv\n") + bad.body);

    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    EXPECT_EQ(result.status, 2) << result.output;
    const std::string location = diagram + ":" + std::to_string(bad.line) + ": ";
    EXPECT_NE(result.output.find(location), std::string::npos) << "expected " << location << " in " << result.output;
    EXPECT_NE(result.output.find(bad.fragment), std::string::npos) << "expected " << bad.fragment << " in " << result.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "out")) << "a recorder file was created";
}

INSTANTIATE_TEST_SUITE_P(
    Diagrams, BadDiagramTest,
    ::testing::Values(
        BadDiagram{"UnknownStatement", "connectt d.output d.input\nrun\n", 3, "unknown statement \"connectt\""},
        BadDiagram{"UnknownModel", "component e NoSuchModel\nrun\n", 3, "unknown model \"NoSuchModel\""},
        BadDiagram{"DuplicateInstance", "component d UnitDelay\nrun\n", 3, "an instance named \"d\" already exists"},
        BadDiagram{"UnknownInstance", "set e.delay_length 2\nrun\n", 3, "unknown instance \"e\""},
        BadDiagram{"UnknownProperty", "set d.delay 2\nrun\n", 3, "d has no property \"delay\""},
        BadDiagram{"ValueOfAnotherKind", "set d.delay_length 2.5\nrun\n", 3,
                   "the value \"2.5\" does not fit d.delay_length (integer)"},
        BadDiagram{"UnknownInput", "feed d.in float64 ramp.csv\nrun\n", 3, "d has no input \"in\""},
        BadDiagram{"UnknownOutput", "record d.out out/e.csv\nrun\n", 3, "d has no output \"out\""},
        BadDiagram{"MissingDataFile", "feed d.input float64 nothing.csv\nrun\n", 3, "cannot read the data file"},
        BadDiagram{"DataFileIsAFolder", "feed d.input float64 .\nrun\n", 3, "cannot read the data file"},
        BadDiagram{"BadCsvRow", "feed d.input float64 bad.csv\nrun\n", 3, "bad.csv:3: \"x\" is not a float64 number"},
        BadDiagram{"Int32OutOfRange", "feed d.input int32 big.txt\nrun\n", 3,
                   "big.txt:1: \"2147483648\" is not an int32 number"},
        BadDiagram{"BadTextEscape", "feed d.input text escape.txt\nrun\n", 3, "escape.txt:2: bad escape at column 5"},
        BadDiagram{"IncompatibleFeed", "feed d.input text lines.txt\nrun\n", 3, "(accepts Float64)"},
        BadDiagram{"InputFedTwice", "feed d.input float64 ramp.csv\nconnect d.output d.input\nrun\n", 4,
                   "already connected"},
        BadDiagram{"OutputRecordedTwice", "\n# again\nrecord d.output out/e.csv\nrun\n", 5,
                   "d.output is already recorded on line 2"},
        BadDiagram{"OneFileSpelledTwice", "component e UnitDelay\nrecord e.output ./out/../out/d.csv\nrun\n", 4,
                   "is already written by the recorder on line 2"},
        BadDiagram{"RecorderOverwritesAFeedsData",
                   "feed d.input float64 ramp.csv\ncomponent e UnitDelay\nrecord e.output ramp.csv\nrun\n", 5,
                   "is the data file of the feed on line 3"},
        BadDiagram{"BadFeedKind", "feed d.input float32 ramp.csv\nrun\n", 3, "unknown feed kind \"float32\""},
        BadDiagram{"BadPeriod", "feed d.input float64 ramp.csv period=0\nrun\n", 3, "\"period=0\""},
        BadDiagram{"BadRunTime", "run for -1\n", 3, "\"-1\" is not a duration"},
        BadDiagram{"StatementAfterRun", "run\nset d.delay_length 2\n", 4, "\"set\" after run"},
        BadDiagram{"NoRun", "set d.delay_length 2\n", 3, "the diagram has no run statement"},
        BadDiagram{"UnclosedQuote", "set d.delay_length \"2\nrun\n", 3, "lacks its closing quote"}),
    [](const ::testing::TestParamInfo<BadDiagram>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellmora::test
