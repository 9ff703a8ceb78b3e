// `dozeru run` of the GaussianNoiseGenerator example and of diagrams it cannot run: the real
// executable and package in a scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DozeruRun.h"
#include "GaussianNoiseGenerator.h"

namespace pellmora::test {
namespace {

// Runs the real dozeru executable against the package on diagrams placed in a scratch folder, then
// checks the exit status, the recorded CSV and the printed report. The first test copies the
// example diagram and its two data files, runs it twice and pins the first draws to fixed values.
// It then replays the same inputs through an in-process GaussianNoiseGenerator, comparing every
// recorded draw bit for bit. The other two tests cover failures: a missing input-reader library
// must end with status 1, and a text feed into a Float64 input must be refused with status 2.
const std::string Package = PELLMORA_PACKAGE_PATH;
const std::string Examples = PELLMORA_EXAMPLES_DIR;

// Compares object representations instead of using ==, so the draws must be reproduced exactly:
// 0.0 and -0.0 count as different, and identical NaNs count as equal.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The example feeds Covariance 1 and SampleHz 1 for 1000 readings.
std::vector<double> RunExample(const ScratchFolder& folder) {
    // Expects the diagram and its data files to be in the folder already. The CSV path read below
    // is the one the example diagram records to.
    const DozeruResult result = RunDozeru({"run", folder / "gaussian_noise.diagram", "--package", Package});
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<double> values;
    // Each recorder row is the time, the item count and then the items, as the recorder format
    // test shows. A count of "1" therefore means each reading is a single value.
    for (const std::string& row : ReadLines(folder / "out/gaussian_noise.csv")) {
        const std::vector<std::string> fields = SplitCsv(row);
        EXPECT_EQ(fields.size(), 3u) << row;
        EXPECT_EQ(fields[1], "1") << row;
        // strtod is given no end pointer, so a field that is not a number silently becomes 0
        // rather than failing here.
        values.push_back(std::strtod(fields.back().c_str(), nullptr));
    }
    return values;
}

TEST(GaussianNoiseRun, RecordsTheReferenceNormalSequenceOnEveryRun) {
    ScratchFolder folder;
    std::filesystem::copy(Examples + "/gaussian_noise.diagram", folder / "gaussian_noise.diagram");
    std::filesystem::create_directories(folder / "data");
    for (const char* data : {"noise_covariance.csv", "noise_sample_hz.csv"})
        std::filesystem::copy(Examples + "/data/" + data, folder / (std::string("data/") + data));

    const std::vector<double> first = RunExample(folder);
    ASSERT_EQ(first.size(), 1000u);
    const double reference[] = {0.53766713954610001, 1.8338850145950865, -2.2588468610036481};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(SameBits(first[k], reference[k])) << "draw " << k;
    // Sets the inputs after initialize, in the order Covariance then SampleHz, both 1 as the
    // example feeds them. step runs once per recorded row, so draw k of the model lines up with
    // row k.
    GaussianNoiseGenerator model;
    model.initialize();
    model.inputs = {1.0, 1.0};
    for (std::size_t k = 0; k < first.size(); ++k) {
        model.step();
        ASSERT_TRUE(SameBits(first[k], model.outputs.GaussianNoise)) << "draw " << k;
    }

    // Removes the first run's output, so the second read holds only rows written by the second
    // run.
    std::filesystem::remove_all(folder / "out");
    const std::vector<double> second = RunExample(folder);
    ASSERT_EQ(second.size(), first.size());
    // A second run must repeat the first sequence exactly, so the generator's draws may not depend
    // on anything that changes between runs.
    for (std::size_t k = 0; k < first.size(); ++k) ASSERT_TRUE(SameBits(second[k], first[k])) << "draw " << k;
}

// Without an input-reader library anywhere the SDK looks, the component does not start: a
// report that says why, exit status 1, no crash.
TEST(GaussianNoiseRun, AMissingInputReaderLibraryEndsWithStatusOne) {
    ScratchFolder folder;
    // Copies only the package file, under the name the diagram's package line uses. No
    // input-reader library sits beside it.
    std::filesystem::copy(Package, folder / "libPellmora.so");  // a package folder without the library
    folder.Write("one.csv", "1\n");
    const std::string diagram = folder.Write("noise.diagram",
                                             "package libPellmora.so\n"
                                             "component noise GaussianNoiseGenerator\n"
                                             "feed noise.Covariance float64 one.csv\n"
                                             "record noise.GaussianNoise out/noise.csv\n"
                                             "run\n");
    // Clears the variable so that no environment setting can point the SDK at a library. The
    // report must then name the library it looked for and the component that failed.
    unsetenv("DOZERU_INPUT_READER_SHARED_LIBRARY");
    const DozeruResult result = RunDozeru({"run", diagram});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("libdozeru_input_reader"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("noise"), std::string::npos) << result.output;
}

// Text into the Float64 input is refused before anything runs, naming the line.
TEST(GaussianNoiseRun, TextIntoCovarianceIsRefusedBeforeAnythingRuns) {
    ScratchFolder folder;
    folder.Write("words.txt", "one\n");
    const std::string diagram = folder.Write("noise.diagram",
                                             "component noise GaussianNoiseGenerator\n"
                                             "feed noise.Covariance text words.txt\n"
                                             "run\n");
    const DozeruResult result = RunDozeru({"run", diagram, "--package", Package});
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find("noise.diagram:2"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Covariance"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace pellmora::test
