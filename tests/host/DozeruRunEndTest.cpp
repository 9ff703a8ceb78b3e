// How a plain `dozeru run` ends: when nothing can happen any more, also with inputs left unfed
// or feeds of unequal lengths, and how it fails when the system refuses a component's thread.
#include <gtest/gtest.h>

#include <string>

#include "DozeruRun.h"
#include "ResourceLimit.h"

namespace pellmora::test {
namespace {

const std::string Package = PELLMORA_PACKAGE_PATH;

// Columns: diagram statements (before "run"), files it feeds, what stderr must say ("" for
// nothing), and a recorded file with the rows it has at least (an output element a component
// holds when the diagram stops may still be published, as its guard says). Regression: such runs waited for ever,
// for an unfed input or for elements of a longer feed that nobody would read.
struct EndCase {
    const char* name;
    const char* statements;
    std::vector<std::pair<const char*, std::string>> files;
    const char* said;
    const char* recorded;
    std::size_t rows;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class PlainRunEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(PlainRunEnds, WhenNothingCanHappenAnyMore) {
    const EndCase& c = GetParam();
    ScratchFolder folder;
    for (const auto& [name, content] : c.files) folder.Write(name, content);
    const std::string diagram = folder.Write("end.diagram", std::string(c.statements) + "run\n");
    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    ASSERT_EQ(result.status, 0) << result.output;
    if (*c.said) {
        EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
    } else {
        EXPECT_EQ(result.output.find("never read"), std::string::npos) << result.output;
    }
    EXPECT_GE(ReadLines(folder / c.recorded).size(), c.rows);
}

const std::string Twelve = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n";
const std::string Five = "1\n2\n3\n4\n5\n";
std::string Many(int count) {
    std::string rows;
    for (int i = 1; i <= count; ++i) rows += std::to_string(i) + "\n";
    return rows;
}
const std::string Hundred = Many(100);

INSTANTIATE_TEST_SUITE_P(
    Diagrams, PlainRunEnds,
    ::testing::Values(
        EndCase{"sine without gain",
                "component g SineCosineGenerator\nfeed g.IncrementDegree float64 inc.csv\nrecord g.Sine out/sine.csv\n",
                {{"inc.csv", Five}}, "5 elements on g.IncrementDegree were never read", "out/sine.csv", 0},
        EndCase{"geodistance without target",
                "component geo GeoDistance\nfeed geo.ref_geoPoint float64 ref.csv\n"
                "record geo.distanceXY_Karney out/d.csv\n",
                {{"ref.csv", "1,2\n3,4\n"}}, "2 elements on geo.ref_geoPoint were never read", "out/d.csv", 0},
        EndCase{"feeds of 12 and 5",
                "component a MaxMinMeanforMultipleSignals\nset a.n_input_signal 2\n"
                "feed a.input_signal1 float64 long.csv\nfeed a.input_signal2 float64 short.csv\n"
                "record a.output out/a.csv\n",
                {{"long.csv", Twelve}, {"short.csv", Five}}, "7 elements on a.input_signal1 were never read",
                "out/a.csv", 5},
        // The longer feed outgrows its FIFO: its player waits for a reader that never reads again.
        EndCase{"feeds of 100 and 5",
                "component a MaxMinMeanforMultipleSignals\nset a.n_input_signal 2\n"
                "feed a.input_signal1 float64 long.csv\nfeed a.input_signal2 float64 short.csv\n"
                "record a.output out/a.csv\n",
                {{"long.csv", Hundred}, {"short.csv", Five}}, " elements on a.input_signal1 were never read",
                "out/a.csv", 5},
        EndCase{"equal feeds",
                "component a MaxMinMeanforMultipleSignals\nset a.n_input_signal 2\n"
                "feed a.input_signal1 float64 one.csv\nfeed a.input_signal2 float64 two.csv\n"
                "record a.output out/a.csv\n",
                {{"one.csv", Hundred}, {"two.csv", Hundred}}, "", "out/a.csv", 100}));

// Regression: a thread the system refused aborted the whole process (std::terminate).
TEST(DozeruRunEnd, AThreadTheSystemRefusesIsReportedAndWhatStartedIsStopped) {
    ScratchFolder folder;
    std::string statements;
    constexpr int Components = 2000;  // their thread stacks alone exceed the limit below
    for (int i = 0; i < Components; ++i) statements += "component d" + std::to_string(i) + " UnitDelay\n";
    const std::string diagram = folder.Write("many.diagram", statements + "run for 1\n");
    DozeruResult result;
    {
        ResourceLimit limit(RLIMIT_AS, rlim_t{1} << 30);
        result = RunDozeru({"run", diagram, "--package", Package});
    }
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("dozeru: cannot start component d"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace pellmora::test
