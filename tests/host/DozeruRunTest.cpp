// End-to-end runs of `dozeru run`: the real executable, the real package, diagram files and
// data in a scratch folder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DozeruRun.h"
#include "TextSearch.h"

namespace pellmora::test {
namespace {

using namespace std::string_literals;

// The package is passed with `--package` to most runs, so dozeru does not look for it beside
// itself.
const std::string Package = PELLMORA_PACKAGE_PATH;

// Parses each field from index `from` with `strtod`. A field that is not a number yields 0.0.
// Callers pass 2 to skip a recorded row's first two fields, or 0 for an input row.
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
    // The example and its data are copied so the output lands under the scratch folder. The test
    // reads it at out/unit_delay.csv and the input from data/sine_pairs.csv.
    std::filesystem::copy(examples + "/unit_delay.diagram", folder / "unit_delay.diagram");
    std::filesystem::create_directories(folder / "data");
    std::filesystem::copy(examples + "/data/sine_pairs.csv", folder / "data/sine_pairs.csv");

    const DozeruResult result = RunDozeru({"run", folder / "unit_delay.diagram", "--package", Package});
    ASSERT_EQ(result.status, 0) << result.output;

    const std::vector<std::string> input = ReadLines(folder / "data/sine_pairs.csv");
    const std::vector<std::string> output = ReadLines(folder / "out/unit_delay.csv");
    // One output row for each input row: three initial zeros first, then the input shifted by
    // three.
    ASSERT_EQ(output.size(), input.size());
    std::int64_t previousTimestamp = 0;
    for (std::size_t row = 0; row < output.size(); ++row) {
        const std::vector<std::string> fields = SplitCsv(output[row]);
        ASSERT_EQ(fields.size(), 4u) << "row " << row << ": " << output[row];
        const std::int64_t timestamp = std::strtoll(fields[0].c_str(), nullptr, 10);
        EXPECT_GE(timestamp, previousTimestamp) << "row " << row;  // microseconds: two steps may share one
        previousTimestamp = timestamp;
        // A recorded row is the timestamp, the element count and the values. Each input row holds
        // a pair, so the count is "2" and the row has 4 fields.
        EXPECT_EQ(fields[1], "2") << "row " << row;
        // A delay of three: rows 0 to 2 carry the initial zeros, and row r carries input row r-3.
        // Row 5, for example, expects the pair of input row 2.
        const std::vector<double> expected =
            row < 3 ? std::vector<double>{0.0, 0.0} : Numbers(SplitCsv(input[row - 3]), 0);
        const std::vector<double> recorded = Numbers(fields, 2);
        // Compared bit for bit, not with a tolerance, so any loss in printing or parsing the
        // doubles shows.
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
        // %.17g prints enough digits for any double to read back to the same bits. i/7.0 gives
        // fractions with no short decimal form.
        std::snprintf(number, sizeof number, "%.17g\n", i / 7.0);
        data += number;
    }
    folder.Write("ramp.csv", data);
    // With no `run for` and no period on the feed, the run ends once the feed is used up, as fast
    // as the diagram takes the samples.
    const std::string diagram = folder.Write("ramp.diagram",
                                             "component d UnitDelay\n"
                                             "feed d.input float64 ramp.csv\n"
                                             "record d.output out/ramp.csv\n"
                                             "run\n");

    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    ASSERT_EQ(result.status, 0) << result.output;

    const std::vector<std::string> rows = ReadLines(folder / "out/ramp.csv");
    // Exactly as many rows as samples: none lost or duplicated.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(Samples));
    // Row 0 is skipped: row i is expected to hold input i-1, so row 0 holds the delay's initial
    // value.
    for (int i = 1; i < Samples; ++i) {
        const std::vector<std::string> fields = SplitCsv(rows[static_cast<std::size_t>(i)]);
        // Timestamp, count and one value.
        ASSERT_EQ(fields.size(), 3u) << rows[static_cast<std::size_t>(i)];
        ASSERT_TRUE(SameBits(std::strtod(fields[2].c_str(), nullptr), (i - 1) / 7.0)) << "row " << i << ": " << fields[2];
    }
}

TEST(DozeruRunTest, ComponentErrorEndsWithStatusOneAndNamesTheInstance) {
    ScratchFolder folder;
    folder.Write("one.csv", "1\n");
    // A `delay_length` of 0 passes parsing but is refused when the component runs. The status is 1
    // for a failed run, not 2 for a bad diagram.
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
    // The recorder's file exists although the component failed.
    EXPECT_TRUE(std::filesystem::exists(folder / "out/late.csv"));
}

// Error reports decide the status too: the scanner keeps running when its port does not open,
// so no component ends in error, yet the run failed. Regression: such a run exited 0. Columns:
// the case; the diagram's statements before "run for 0.5" (PORT: a port that does not exist);
// the exit status; the summary's counts.
TEST(DozeruRunTest, AnErrorReportedDuringTheRunEndsWithStatusOneAWarningDoesNot) {
    struct Case {
        const char* name;
        const char* statements;
        int status;
        const char* counts;
    };
    // In the first case the scanner reports the error yet keeps running. In the second, only a
    // warning is reported, which leaves the status at 0.
    const std::vector<Case> cases{
        {"scanner on a missing port",
         "component lidar YDLidarX2_Driver\nset lidar.DeviceName PORT\nrecord lidar.distance_in_m out/l.csv\n", 1,
         "0 warnings, 1 error\n"},
        {"an unfed input", "component d UnitDelay\nrecord d.output out/d.csv\n", 0, "1 warning, 0 errors\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::string statements = c.statements;
        // PORT, 4 characters, is replaced by a path under a folder that does not exist inside the
        // scratch folder, so the port cannot open on any machine.
        if (const std::size_t port = statements.find("PORT"); port != std::string::npos)
            statements.replace(port, 4, folder / "missing/ttyX2");
        // `run for 0.5` ends the run, since the scanner keeps running and a plain run would not
        // end by itself.
        const std::string diagram = folder.Write("a.diagram", statements + "run for 0.5\n");
        const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.output;
        EXPECT_NE(result.output.find(c.counts), std::string::npos) << c.name << ": " << result.output;
    }
}

#ifndef _WIN32
// (On Windows stop signals come through the console, which a test cannot send to one child alone.)
// A stop signal during `run for`: the run stops early, in order, with 128 + the signal's number,
// and every recorded row is whole. Rows of 256 items fill the recorder's buffer within a second,
// so the signal can wait until rows reach the file. Columns: the signal; the exit status.
class StopSignalRunTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(StopSignalRunTest, StopsInOrderAndKeepsCompleteRows) {
    // Wide rows fill the recorder's buffer quickly, so rows reach the file while the run is still
    // going.
    constexpr int Items = 256;
    const auto [signal, status] = GetParam();
    ScratchFolder folder;
    std::string data;
    // 8000 rows, each of 256 copies of "i.5", so every item in a row tells its input row.
    for (int i = 0; i < 8000; ++i) {
        const std::string item = std::to_string(i) + ".5";
        for (int k = 0; k < Items; ++k) data += item + (k + 1 < Items ? "," : "\n");
    }
    folder.Write("slow.csv", data);
    // period=2000 paces the feed, and `run for 60` keeps the run going, so it is still running
    // when the signal arrives.
    const std::string diagram = folder.Write("slow.diagram",
                                             "component d UnitDelay\n"
                                             "feed d.input float64 slow.csv period=2000\n"
                                             "record d.output out/slow.csv\n"
                                             "run for 60\n");
    const std::string path = folder / "out/slow.csv";
    std::chrono::steady_clock::time_point signalled;
    const DozeruResult result =
        RunDozeru({"run", diagram, "--package", Package}, [&, signal = signal](pid_t child, const std::string&) {
            // The wait's result is ignored: the signal is sent even if no row showed up within 30
            // seconds.
            WaitForContent(path, std::chrono::seconds(30));
            // Taken just before the signal, so the check below measures only how long the stop
            // took.
            signalled = std::chrono::steady_clock::now();
            kill(child, signal);
        });
    EXPECT_EQ(result.status, status) << result.output;
    // Stopping must take less than 20 seconds after the signal, well under the 60 seconds of `run
    // for`.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(20));

    const std::string recorded = ReadFile(path);
    ASSERT_FALSE(recorded.empty());
    // A last '\n' means the file ends at a whole row.
    EXPECT_EQ(recorded.back(), '\n');
    const std::vector<std::string> rows = ReadLines(path);
    // Row 0 is skipped as the delay's initial output. Row i carries input row i-1, so its first
    // item (`fields[2]`) and last item both read "(i-1).5".
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> fields = SplitCsv(rows[i]);
        // Timestamp and count, then the 256 items.
        ASSERT_EQ(fields.size(), std::size_t{2 + Items}) << "row " << i;
        EXPECT_EQ(fields[2], std::to_string(i - 1) + ".5") << "row " << i;
        EXPECT_EQ(fields.back(), std::to_string(i - 1) + ".5") << "row " << i;
    }
}

// The status is 128 + the signal's number: SIGINT 2 gives 130, SIGTERM 15 gives 143, SIGHUP 1
// gives 129.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalRunTest,
                         ::testing::Values(std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}));

// A kill leaves no cut row: the recorder hands whole rows to the file. The process is stopped
// before the kill, so that the kill cannot land inside one of its writes.
TEST(DozeruRunTest, KillLeavesOnlyWholeRows) {
    ScratchFolder folder;
    std::string data;
    // 200,000 rows fed with no period give a steady stream of writes for the kill to meet.
    for (int i = 0; i < 200000; ++i) data += std::to_string(i) + ".25\n";
    folder.Write("fast.csv", data);
    const std::string diagram = folder.Write("fast.diagram",
                                             "component d UnitDelay\n"
                                             "feed d.input float64 fast.csv\n"
                                             "record d.output out/fast.csv\n"
                                             "run for 600\n");
    const std::string recorded = folder / "out/fast.csv";
    RunDozeru({"run", diagram, "--package", Package}, [&](pid_t child, const std::string&) {
        WaitForContent(recorded, std::chrono::seconds(60));
        kill(child, SIGSTOP);
        int status = 0;
        // `kill` returns before the child has stopped. `waitpid` with `WUNTRACED` blocks until the
        // stop has taken effect, so no write is under way when SIGKILL arrives.
        waitpid(child, &status, WUNTRACED);
        // SIGKILL cannot be caught, so dozeru gets no chance to complete a row. `RunExecutable`
        // reaps the child, and its status is not checked here.
        kill(child, SIGKILL);
    });
    const std::string rows = ReadFile(recorded);
    // Nothing was written within the 60 seconds `WaitForContent` waited.
    ASSERT_FALSE(rows.empty()) << "nothing was written within a minute";
    EXPECT_EQ(rows.back(), '\n') << "cut row after " << rows.size() << " bytes: "
                                  << rows.substr(rows.rfind('\n') + 1);
}

#endif

// An input count whose inputs cannot fit in memory is refused before any input is made.
TEST(DozeruRunTest, InputCountBeyondMemoryIsRefused) {
    ScratchFolder folder;
    const std::string diagram = folder.Write("many.diagram",
                                             "component m MaxMinMeanforMultipleSignals\n"
                                             "set m.n_input_signal 2147483647\n"
                                             "run for 1\n");
    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    EXPECT_EQ(result.status, 2) << result.output;  // refused where it is set, before anything runs
    EXPECT_NE(result.output.find(diagram + ":2: m.n_input_signal \"2147483647\" refused"), std::string::npos)
        << result.output;
    // The component's explanation is expected exactly once.
    EXPECT_EQ(Occurrences(result.output, "component m: 2147483647 inputs need at least"), 1u) << result.output;
}

TEST(DozeruRunTest, BadArgumentsEndWithStatusTwo) {
    // No diagram file given.
    EXPECT_EQ(RunDozeru({"run"}).status, 2);
    // A `--for` value that is not a number.
    EXPECT_EQ(RunDozeru({"run", "a.diagram", "--for", "soon"}).status, 2);
    // A diagram path that cannot be read.
    EXPECT_EQ(RunDozeru({"run", "/nonexistent/a.diagram"}).status, 2);
    // A folder given as the diagram: the message names it as an unreadable diagram file.
    const DozeruResult folder = RunDozeru({"run", "/"});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.output.find("cannot read the diagram file /"), std::string::npos) << folder.output;
    const DozeruResult help = RunDozeru({"run", "--help"});
    // `--help` is not an error: status 0, with the usage line.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: dozeru run DIAGRAM [--package PATH] [--for SECONDS]"), std::string::npos);
}

// Bad arguments: what is wrong with them, then a one-line usage hint instead of the whole help;
// the hint's usage is the help's, every option included. Columns: the arguments after
// "run a.diagram"; a fragment of the message.
TEST(DozeruRunTest, BadArgumentsSayWhatIsWrong) {
    const std::string help = RunDozeru({"run", "--help"}).output;
    // The help's first line is its usage, and the hint is that line followed by the pointer to
    // `--help`. Building it from the help keeps the two in step.
    const std::string hint = help.substr(0, help.find('\n')) + "   (dozeru run --help tells more)\n";
    // The hint must carry every option, the input-reader one included.
    ASSERT_NE(hint.find("[--dozeru_input_reader=PATH]"), std::string::npos) << help;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--for", "abc"}, "--for \"abc\" is not a number of seconds"},
        {{"--for", "0"}, "--for \"0\": the duration must be above 0 seconds"},
        {{"--for", "-1"}, "--for \"-1\": the duration must be above 0 seconds"},
        {{"--for", "1e300"}, "--for \"1e300\" is too large: at most 1000000000 seconds"},
        {{"--for"}, "--for needs a number of seconds"},
        {{"--package"}, "--package needs a path"},
        {{"--dozeru_input_reader="}, "--dozeru_input_reader= needs a path"},
        {{"--fast"}, "unexpected argument \"--fast\""},
    };
    for (const auto& [arguments, fragment] : cases) {
        // a.diagram does not exist here. These cases expect the argument's own message with status
        // 2.
        std::vector<std::string> words{"run", "a.diagram"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const DozeruResult result = RunDozeru(words);
        EXPECT_EQ(result.status, 2) << fragment;
        // The message and the hint must come in this order, each ending with '\n'.
        EXPECT_NE(result.output.find("dozeru run: " + fragment + "\n" + hint), std::string::npos) << result.output;
        // The whole help, whose text contains "Runs a diagram file", must not follow.
        EXPECT_EQ(result.output.find("Runs a diagram file"), std::string::npos) << "the whole help: " << result.output;
    }
}

// What `dozeru run --help` tells beyond the statements, as the README does. Columns: a fragment
// of the help, compared with its line breaks and indents taken as single blanks.
TEST(DozeruRunTest, HelpTellsTheValuesBoundsAndStatuses) {
    std::string help;
    // Every run of whitespace becomes one blank, and leading whitespace is dropped. "a\n    b"
    // becomes "a b", so fragments match however the help wraps its lines.
    for (const char c : RunDozeru({"run", "--help"}).output) {
        const bool blank = std::isspace(static_cast<unsigned char>(c));
        if (!blank || (!help.empty() && help.back() != ' ')) help += blank ? ' ' : c;
    }
    for (const std::string fragment : {
             "a boolean takes true, false, 1 or 0",
             "bytes:N in chunks of N bytes, N from 1 to 16777216",
             "2 a bad diagram, bad arguments or a package that cannot be loaded",
         })
        EXPECT_NE(help.find(fragment), std::string::npos) << fragment << " in\n" << help;
}

// Each spelling that the message of a boolean value that does not fit names is taken, with its
// meaning: Output_Haversine true adds the output distanceXY_Haversine. Columns: the spelling;
// whether the output is there.
TEST(DozeruRunTest, ABooleanTakesTheSpellingsItsMessageNames) {
    const std::vector<std::pair<std::string, bool>> cases{{"true", true}, {"1", true}, {"false", false}, {"0", false}};
    for (const auto& [spelling, added] : cases) {
        ScratchFolder folder;
        const std::string diagram =
            folder.Write("a.diagram", "component g GeoDistance\nset g.Output_Haversine " + spelling +
                                          "\nrecord g.distanceXY_Haversine out/h.csv\nrun\n");
        // `--quiet` keeps the summary out of the output checked here.
        const DozeruResult result = RunDozeru({"run", diagram, "--package", Package, "--quiet"});
        // For false and 0 the output is not added, so recording it is a diagram error with status
        // 2.
        EXPECT_EQ(result.status, added ? 0 : 2) << spelling << ": " << result.output;
        // The message that names the missing output appears exactly when the spelling did not add
        // it: "not found" must equal `added`.
        EXPECT_EQ(result.output.find("g has no output \"distanceXY_Haversine\" (it has \"distanceXY_Karney\")") ==
                      std::string::npos,
                  added)
            << spelling << ": " << result.output;
    }
}

// A diagram without statements has no line to name.
TEST(DozeruRunTest, AnEmptyDiagramSaysNoStatements) {
    ScratchFolder folder;
    // A comment and a blank line only: no statement to name a line for.
    const std::string diagram = folder.Write("empty.diagram", "# nothing yet\n\n");
    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("dozeru: " + diagram + ": no statements"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(":0:"), std::string::npos) << result.output;
}

#ifndef _WIN32  // a copy of dozeru.exe alone does not start: its DLLs stay in the build
// A copy of dozeru away from the build: the message names where it looked and how to go on;
// both commands end with the status of bad arguments.
TEST(DozeruRunTest, ACopiedDozeruNamesWhereItLookedForThePackage) {
    ScratchFolder folder;
    // The copy sits in bin/ with no package beside it.
    const std::string copy = folder / "bin/dozeru";
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::copy_file(DOZERU_EXECUTABLE, copy);
    const std::string diagram = folder.Write("a.diagram", "component d UnitDelay\nrun for 1\n");
    // `run` and `list` must give the same message and status.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"run", diagram}, {"list"}}) {
        const DozeruResult result = RunExecutable(copy, arguments);
        EXPECT_EQ(result.status, 2) << arguments[0];
        // The copy looked for the package at package/libPellmora.so under the folder above its
        // bin/.
        EXPECT_NE(result.output.find("cannot load package " + folder.Path() + "/package/libPellmora.so"), std::string::npos)
            << result.output;
        // The message points to `--package PATH`.
        EXPECT_NE(result.output.find("--package PATH"), std::string::npos) << result.output;
    }
}
#endif

// The end of a run: its duration, what each recorder wrote (an empty one pointed out) and the
// warnings, among them the inputs that nothing feeds; --quiet keeps the summary, not the warnings.
TEST(DozeruRunTest, SummarisesTheRunUnlessQuiet) {
    ScratchFolder folder;
    // One data file of three rows feeds both components.
    folder.Write("three.csv", "1\n2\n3\n");
    const std::string diagram = folder.Write("a.diagram",
                                             "component d UnitDelay\n"
                                             "feed d.input float64 three.csv\n"
                                             "record d.output out/d.csv\n"
                                             "component s SineCosineGenerator\n"
                                             "feed s.IncrementDegree float64 three.csv\n"
                                             "record s.Sine out/s.csv\n"
                                             "run\n");
    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    ASSERT_EQ(result.status, 0) << result.output;
    // s.Gain has nothing feeding it, so s produces nothing. d gets three rows.
    EXPECT_NE(result.output.find("[warning] input s.Gain is neither fed nor connected\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("dozeru: ran "), std::string::npos) << result.output;
    // The summary's duration ends in " s", followed by the counts.
    EXPECT_NE(result.output.find(" s; 1 warning, 0 errors\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(folder.Path() + "/out/d.csv: 3 rows\n"), std::string::npos) << result.output;
    // An empty recorder is pointed out with an arrow.
    EXPECT_NE(result.output.find(folder.Path() + "/out/s.csv: 0 rows  <- nothing was recorded\n"), std::string::npos)
        << result.output;

    // `--quiet` drops the summary but keeps the warning.
    const DozeruResult quiet = RunDozeru({"run", diagram, "--package", Package, "--quiet"});
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("dozeru: ran"), std::string::npos) << quiet.output;
    EXPECT_NE(quiet.output.find("s.Gain is neither fed nor connected"), std::string::npos) << quiet.output;
}

#ifndef _WIN32  // ended by a signal that a Windows test cannot send to one child
// A source that produces by itself under a plain run: pointed out at the start, since only an
// interrupt ends the run; the summary counts its images.
TEST(DozeruRunTest, WarnsThatAFreeRunningSourceKeepsAPlainRunGoing) {
    ScratchFolder folder;
    const std::string diagram = folder.Write("a.diagram",
                                             "component i StaticImageGenerator\n"
                                             "set i.X_pixels 4\nset i.Y_pixels 2\nset i.pPeriod 1000\n"
                                             "record i.Image out/i.csv\n"
                                             "run\n");
    // Interrupted once the first image is on disk: the run has begun, and the summary counts it.
    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package}, [&](pid_t child, const std::string&) {
        // The image recorder writes each image beside its CSV, named with a number after the CSV's
        // name. The first image marks the start of the run. The wait's result is ignored, so the
        // interrupt comes at the latest after 60 seconds.
        WaitForContent(folder / "out/i_000000.pgm", std::chrono::seconds(60));
        kill(child, SIGINT);
    });
    // 130 is 128 + SIGINT 2.
    EXPECT_EQ(result.status, 130) << result.output;
    EXPECT_NE(result.output.find("[warning] i (StaticImageGenerator) produces by itself: the run goes on until "
                                 "interrupted; use run for SECONDS\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find(folder.Path() + "/out/i.csv: "), std::string::npos) << result.output;
    // The unit for an image recorder is images, not rows.
    EXPECT_NE(result.output.find(" images\n"), std::string::npos) << result.output;
}
#endif

#ifndef _WIN32  // ended by a signal that a Windows test cannot send to one child
// An interrupt after an error report: the status says the run was interrupted (128 + SIGINT);
// the summary counts the error.
TEST(DozeruRunTest, AnInterruptedRunKeepsItsSignalStatusAfterAnErrorReport) {
    ScratchFolder folder;
    const std::string diagram = folder.Write("a.diagram", "component lidar YDLidarX2_Driver\nset lidar.DeviceName " +
                                                              folder / "missing/ttyX2" + "\nrun\n");
    // Interrupted once the scanner's start has failed: the run has begun.
    const DozeruResult result =
        RunDozeru({"run", diagram, "--package", Package}, [](pid_t child, const std::string& output) {
            // The callback gets the path of the file that collects the child's output. It waits
            // until the failure has been printed there.
            WaitForText(output, "Fail to start", std::chrono::seconds(60));
            kill(child, SIGINT);
        });
    EXPECT_EQ(result.status, 130) << result.output;
    // The error is counted in the summary although the interrupt decides the status.
    EXPECT_NE(result.output.find(", 1 error\n"), std::string::npos) << result.output;
}
#endif

// `dozeru list MODEL`. Columns: the arguments after "list"; the exit status; fragments of the output.
TEST(DozeruListTest, ShowsOneModelInFull) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> fragments;
    };
    const std::vector<Case> cases{
        {{"GeoDistance"}, 0,
         {"An instance with the default values", "property  threaded", "[standard]",
          "Output_Haversine true: adds output distanceXY_Haversine"}},
        {{"StaticImageGenerator"}, 0,
         {"property  Brightness              integer           value 0; changeable while running  [made by Dynamic]",
          "image_format RGB: adds property Blue, property Green, property Red; removes property Brightness"}},
        {{"MaxMinMeanforMultipleSignals"}, 0,
         {"input     input_signal1", "n_input_signal 2: adds input input_signal2",
          "enum              value \"max|min|mean\" selected 0 (max)"}},
        {{"UnitDelay"}, 0, {"No property setting changes the inputs, outputs or properties."}},
        {{"NoSuchModel"}, 2, {"the package has no model \"NoSuchModel\""}},
        {{"--help"}, 0, {"usage: dozeru list [MODEL] [--package PATH]"}},
        {{"a", "b"}, 2, {"unexpected argument \"b\"", "(dozeru list --help tells more)"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"list"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        // `--help` runs without `--package`. The other cases name the package, so a model's
        // listing comes from it.
        if (c.arguments[0] != "--help") words.insert(words.end(), {"--package", Package});
        const DozeruResult result = RunDozeru(words);
        EXPECT_EQ(result.status, c.status) << c.arguments[0] << ": " << result.output;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(result.output.find(fragment), std::string::npos) << c.arguments[0] << ": " << result.output;
    }
}

// The plain listing shows, under each model's rows, what a default instance's Dynamic makes.
TEST(DozeruListTest, ShowsWhatDynamicMakesUnderEachModel) {
    const DozeruResult result = RunDozeru({"list", "--package", Package});
    ASSERT_EQ(result.status, 0) << result.output;
    // The model's heading line is where the search starts.
    const std::size_t model = result.output.find("GaussianNoiseGenerator  version 1.0");
    ASSERT_NE(model, std::string::npos) << result.output;
    std::size_t at = model;
    for (const char* line : {"input     Covariance              Float64           FifoReader  [made by Dynamic]",
                             "input     SampleHz                Float64           SamplingReader  [made by Dynamic]",
                             "output    GaussianNoise           Float64           vector size 0  [made by Dynamic]"}) {
        // Each line is looked for after the previous match, so the three must come in this order
        // below the heading. The first miss stops the loop.
        at = result.output.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << "\n" << result.output.substr(model);
        if (at == std::string::npos) break;
    }
}

// Bad diagrams. Columns: what is wrong; the diagram's lines after the two common ones
// ("component d UnitDelay", "record d.output out/d.csv"); the line the error names; a
// fragment of the error text. Beside the diagram: the data files below, and ramp-link.csv, a
// hard link to ramp.csv.
struct BadDiagram {
    const char* name;
    std::string body;
    int line;
    std::string fragment;
};

// Lets googletest print a case by its name instead of its bytes.
void PrintTo(const BadDiagram& bad, std::ostream* out) { *out << bad.name; }

class BadDiagramTest : public ::testing::TestWithParam<BadDiagram> {};

TEST_P(BadDiagramTest, NamesFileAndLineAndRunsNothing) {
    const BadDiagram& bad = GetParam();
    ScratchFolder folder;
    // Every data file is written for every case, so any case can feed any of them, and the check
    // at the end can see a file changed.
    const std::vector<std::pair<std::string, std::string>> dataFiles{
        {"ramp.csv", "1\n2\n"},
        {"bad.csv", "1\n2\n3,x\n"},
        {"big.txt", "2147483648\n"},
        {"escape.txt", "fine\\r\\n\nnot \\q fine\n"},
        {"lines.txt", "$GNRMC\n"},
        {"binary.csv", "\0\x7F\n"s},
        {"img_000001.pgm", "1\n2\n"},  // a feed's data file named as an image of img.csv
    };
    for (const auto& [name, content] : dataFiles) folder.Write(name, content);
    // A second name for ramp.csv, so one file reached through two paths can be recognised.
    std::filesystem::create_hard_link(folder / "ramp.csv", folder / "ramp-link.csv");
    const std::string diagram =
        folder.Write("bad.diagram", std::string("component d UnitDelay\nrecord d.output out/d.csv\n") + bad.body);

    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    EXPECT_EQ(result.status, 2) << result.output;
    // Errors are located as "path:line: ".
    const std::string location = diagram + ":" + std::to_string(bad.line) + ": ";
    EXPECT_NE(result.output.find(location), std::string::npos) << "expected " << location << " in " << result.output;
    // The fragment must appear once, not repeated for one error.
    EXPECT_EQ(Occurrences(result.output, bad.fragment), 1u) << "expected " << bad.fragment << " once in " << result.output;
    // Nothing ran: no recorder made its out/ folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "out")) << "a recorder file was created";
    // No data file was overwritten or removed.
    for (const auto& [name, content] : dataFiles) EXPECT_EQ(ReadFile(folder / name), content) << name << " changed";
}

// Each case's name becomes the test's name, so names must be unique and made of letters, digits
// and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(
    Diagrams, BadDiagramTest,
    ::testing::Values(
        BadDiagram{"UnknownStatement", "connectt d.output d.input\nrun\n", 3, "unknown statement \"connectt\""},
        BadDiagram{"UnknownModel", "component e NoSuchModel\nrun\n", 3, "unknown model \"NoSuchModel\""},
        BadDiagram{"DuplicateInstance", "component d UnitDelay\nrun\n", 3, "an instance named \"d\" already exists"},
        BadDiagram{"UnknownInstance", "set e.delay_length 2\nrun\n", 3, "unknown instance \"e\""},
        BadDiagram{"UnknownProperty", "set d.delay 2\nrun\n", 3,
                   "d has no property \"delay\" (it has \"threaded\", \"priority\", \"autoStart\", "
                   "\"componentModelVersion\", \"primaryThreadID\" and \"delay_length\")"},
        BadDiagram{"ValueOfAnotherKind", "set d.delay_length 2.5\nrun\n", 3,
                   "the value \"2.5\" does not fit d.delay_length (integer)"},
        BadDiagram{"BooleanCapitalised", "component g GeoDistance\nset g.Output_Haversine True\nrun\n", 4,
                   "the value \"True\" does not fit g.Output_Haversine "
                   "(boolean: \"true\", \"false\", \"1\" or \"0\")"},
        BadDiagram{"BooleanYes", "component g GeoDistance\nset g.Output_Haversine yes\nrun\n", 4,
                   "the value \"yes\" does not fit g.Output_Haversine "
                   "(boolean: \"true\", \"false\", \"1\" or \"0\")"},
        BadDiagram{"EnumIndexOutOfRange", "component m MaxMinMeanforArray\nset m.mode 3\nrun\n", 4,
                   "the value \"3\" does not fit m.mode "
                   "(enum: \"max\", \"min\", \"mean\" or an index from 0 to 2)"},
        BadDiagram{"UnknownInput", "feed d.in float64 ramp.csv\nrun\n", 3, "d has no input \"in\" (it has \"input\")"},
        BadDiagram{"UnknownOutput", "record d.out out/e.csv\nrun\n", 3, "d has no output \"out\" (it has \"output\")"},
        BadDiagram{"UnknownOutputOfTwo", "component g SineCosineGenerator\nrecord g.Sinus out/g.csv\nrun\n", 4,
                   "g has no output \"Sinus\" (it has \"Sine\" and \"Cosine\")"},
        BadDiagram{"InputOfAComponentWithoutInputs",
                   "component s StaticImageGenerator\nfeed s.input float64 ramp.csv\nrun\n", 4,
                   "s has no input \"input\" (it has no inputs)"},
        BadDiagram{"UnknownInputAmongMany",
                   "component m MaxMinMeanforMultipleSignals\nset m.n_input_signal 25\n"
                   "connect d.output m.input_signal0\nrun\n",
                   5,
                   "m has no input \"input_signal0\" (it has "
                   "\"input_signal1\", \"input_signal2\", \"input_signal3\", \"input_signal4\", "
                   "\"input_signal5\", \"input_signal6\", \"input_signal7\", \"input_signal8\", "
                   "\"input_signal9\", \"input_signal10\", \"input_signal11\", \"input_signal12\", "
                   "\"input_signal13\", \"input_signal14\", \"input_signal15\", \"input_signal16\", "
                   "\"input_signal17\", \"input_signal18\", \"input_signal19\", \"input_signal20\" and 5 more)"},
        BadDiagram{"MissingDataFile", "feed d.input float64 nothing.csv\nrun\n", 3, "cannot read the data file"},
        BadDiagram{"DataFileIsAFolder", "feed d.input float64 .\nrun\n", 3, "cannot read the data file"},
        BadDiagram{"BadCsvRow", "feed d.input float64 bad.csv\nrun\n", 3, "bad.csv:3: \"x\" is not a float64 number"},
        BadDiagram{"Int32OutOfRange", "feed d.input int32 big.txt\nrun\n", 3,
                   "big.txt:1: \"2147483648\" is not an int32 number"},
        BadDiagram{"BadTextEscape", "feed d.input text escape.txt\nrun\n", 3, "escape.txt:2: bad escape at column 5"},
        BadDiagram{"IncompatibleFeed", "feed d.input text lines.txt\nrun\n", 3, "(accepts Float64)"},
        BadDiagram{"InputFedTwice", "feed d.input float64 ramp.csv\nfeed d.input float64 ramp.csv\nrun\n", 4,
                   "d.input is already fed by the feed on line 3 ("},
        BadDiagram{"InputFedAndConnected", "feed d.input float64 ramp.csv\nconnect d.output d.input\nrun\n", 4,
                   "d.input is already fed by the feed on line 3 ("},
        BadDiagram{"RefusedCount", "component m MaxMinMeanforMultipleSignals\nset m.n_input_signal -5\nrun\n", 4,
                   "m.n_input_signal \"-5\" refused: component m: n_input_signal must lie between 0 and"},
        BadDiagram{"OutputRecordedTwice", "\n# again\nrecord d.output out/e.csv\nrun\n", 5,
                   "d.output is already recorded on line 2"},
        BadDiagram{"OneFileSpelledTwice", "component e UnitDelay\nrecord e.output ./out/../out/d.csv\nrun\n", 4,
                   "is already written by the recorder on line 2"},
        BadDiagram{"RecorderOverwritesAFeedsData",
                   "feed d.input float64 ramp.csv\ncomponent e UnitDelay\nrecord e.output ramp.csv\nrun\n", 5,
                   "is the data file of the feed on line 3"},
        BadDiagram{"RecorderOverwritesTheDataOfALaterFeed",
                   "component e UnitDelay\nrecord e.output ramp.csv\nfeed d.input float64 ramp.csv\nrun\n", 4,
                   "ramp.csv is the data file of the feed on line 5"},
        BadDiagram{"RecorderOverwritesAFeedsDataThroughAHardLink",
                   "feed d.input float64 ramp.csv\ncomponent e UnitDelay\nrecord e.output ramp-link.csv\nrun\n", 5,
                   "ramp-link.csv is the data file of the feed on line 3"},
        BadDiagram{"OneFileThroughAHardLink",
                   "component e UnitDelay\nrecord e.output ramp.csv\ncomponent f UnitDelay\n"
                   "record f.output ramp-link.csv\nrun\n",
                   6, "ramp-link.csv is already written by the recorder on line 4"},
        BadDiagram{"ImageRecorderRemovesAFeedsData",
                   "feed d.input float64 img_000001.pgm\ncomponent i StaticImageGenerator\nrecord i.Image img.csv\n"
                   "run for 0.1\n",
                   5, "img_000001.pgm is the data file of the feed on line 3 and has the name of an image of this "
                      "recorder, which removes such files before it records"},
        BadDiagram{"ImageRecorderRemovesAnEarlierRecordersFile",
                   "component e UnitDelay\nrecord e.output out/x_000000.ppm\ncomponent i StaticImageGenerator\n"
                   "record i.Image out/x.csv\nrun for 0.1\n",
                   6, "x_000000.ppm is written by the recorder on line 4 and has the name of an image of this recorder"},
        BadDiagram{"RecorderFileNamedAsAnEarlierRecordersImage",
                   "component i StaticImageGenerator\nrecord i.Image out/x.csv\ncomponent e UnitDelay\n"
                   "record e.output out/./x_000000.ppm\nrun for 0.1\n",
                   6, "x_000000.ppm has the name of an image of the recorder on line 4, which removes such files"},
        BadDiagram{"TwoImageRecordersOfOneName",
                   "component i StaticImageGenerator\nrecord i.Image out/x.csv\ncomponent j StaticImageGenerator\n"
                   "record j.Image out/x.txt\nrun for 0.1\n",
                   6, "/out/x_NNNNNN.pgm, .ppm) take the names of those of the recorder on line 4"},
        BadDiagram{"BadFeedKind", "feed d.input float32 ramp.csv\nrun\n", 3, "unknown feed kind \"float32\""},
        BadDiagram{"BadPeriod", "feed d.input float64 ramp.csv period=0\nrun\n", 3, "\"period=0\""},
        BadDiagram{"PeriodTooLarge", "feed d.input float64 ramp.csv period=99999999999999999999\nrun\n", 3,
                   "\"period=99999999999999999999\" is too large: the period is at most 1000000000000000 microseconds"},
        BadDiagram{"NegativeRunTime", "run for -1\n", 3, "\"-1\": the duration must be above 0 seconds"},
        BadDiagram{"RunTimeTooLarge", "run for 1e300\n", 3, "\"1e300\" is too large: at most 1000000000 seconds"},
        BadDiagram{"BinaryKeyword", "comp\0onent\xff e UnitDelay\nrun\n"s, 3, "unknown statement \"comp\\x00onent\\xFF\""},
        BadDiagram{"BinaryInstanceName", "component a\0\x01" "b UnitDelay\nrun\n"s, 3,
                   "invalid instance name \"a\\x00\\x01b\": it must begin with a letter"},
        BadDiagram{"BinaryDataField", "feed d.input float64 binary.csv\nrun\n", 3, "binary.csv:1: \"\\x00\\x7F\" is not"},
                BadDiagram{"HugeValueEchoedShort", "set d.delay_length " + std::string(1000000, '9') + "\nrun\n", 3,
                   "\"" + std::string(80, '9') + "... (1000000 bytes)\" does not fit d.delay_length"},
        BadDiagram{"StatementAfterRun", "run\nset d.delay_length 2\n", 4, "\"set\" after run"},
        BadDiagram{"NoRun", "set d.delay_length 2\n", 3, "the diagram has no run statement"},
        BadDiagram{"UnclosedQuote", "set d.delay_length \"2\nrun\n", 3, "lacks its closing quote"}),
    [](const ::testing::TestParamInfo<BadDiagram>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellmora::test
