// Data files that a feed cannot load: refused as a diagram error naming the file, before
// anything runs, never by aborting dozeru.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DozeruRun.h"
#ifndef _WIN32
#include "ResourceLimit.h"
#endif

namespace pellmora::test {
namespace {

const std::string Package = PELLMORA_PACKAGE_PATH;

// A sparse file of `bytes` zero bytes: it takes no room on the disk.
std::string SparseFile(const ScratchFolder& folder, const std::string& name, std::uintmax_t bytes) {
    const std::string path = folder / name;
    folder.Write(name, "");
    std::filesystem::resize_file(path, bytes);
    return path;
}

// Regression: a data file without an end (/dev/zero) was read until memory ran out and dozeru
// aborted, and so was a regular file that reports 0 bytes and reads on (/proc/self/pagemap, of
// 2^47 / 4096 * 8 bytes); a pipe without a writer kept it waiting before the run. Columns: the
// case; makes the data file in the folder and returns its path; the cause the message gives.
TEST(DozeruFeedFileTest, AFileThatIsNotRegularOrAboveTheBoundIsADiagramError) {
    struct Case {
        const char* name;
        std::function<std::string(const ScratchFolder&)> make;
        std::string cause;
    };
    const std::vector<Case> cases{
#ifndef _WIN32
        {"endless device", [](const ScratchFolder&) { return std::string("/dev/zero"); }, "not a regular file"},
        {"pipe",
         [](const ScratchFolder& folder) {
             const std::string path = folder / "pipe";
             mkfifo(path.c_str(), 0600);
             return path;
         },
         "not a regular file"},
#endif
#ifdef __linux__
        {"reports 0 bytes and reads on", [](const ScratchFolder&) { return std::string("/proc/self/pagemap"); },
         "it is more than 268435456 bytes; a feed loads at most 268435456 bytes (256 MiB)"},
#endif
        {"one byte above the bound",
         [](const ScratchFolder& folder) { return SparseFile(folder, "big.bin", (std::uintmax_t{256} << 20) + 1); },
         "it is 268435457 bytes; a feed loads at most 268435456 bytes (256 MiB)"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const std::string data = c.make(folder);
        const std::string diagram = folder.Write("a.diagram", "component d UnitDelay\nfeed d.input float64 " + data +
                                                                  "\nrecord d.output out/d.csv\nrun\n");
        const DozeruResult result = RunDozeru({"run", diagram, "--package", Package}, KilledIfHanging());
        EXPECT_EQ(result.status, 2) << c.name << ": " << result.output;
        EXPECT_NE(result.output.find(diagram + ":2: cannot "), std::string::npos) << c.name << ": " << result.output;
        EXPECT_NE(result.output.find(" the data file " + data + ": " + c.cause), std::string::npos)
            << c.name << ": " << result.output;
        EXPECT_FALSE(std::filesystem::exists(folder / "out")) << c.name << ": a recorder file was created";
    }
}

#ifndef _WIN32
// A data file within the bound whose samples do not fit in the memory dozeru may take: one text
// line of 100 MiB loads into about 200 MiB, and its feed's FIFO holds 16 such samples, which the
// message names by the feed's line. Regressions: std::bad_alloc aborted dozeru; the message named
// no FIFO. Columns: the address space dozeru gets; the exit status; what it says.
TEST(DozeruFeedFileTest, SamplesBeyondMemoryAreReportedNotAborted) {
    struct Case {
        rlim_t addressSpace;
        int status;
        std::string said;
    };
    ScratchFolder folder;
    const std::string data = SparseFile(folder, "line.txt", std::uintmax_t{100} << 20);
    const std::string diagram =
        folder.Write("a.diagram", "component d NMEA_RMC_Decoder\nfeed d.NMEA_text text line.txt\nrun\n");
    const std::vector<Case> cases{
        {rlim_t{128} << 20, 2, diagram + ":2: cannot load the data file " + data + ": not enough memory"},
        {rlim_t{1} << 30, 1,
         "dozeru: " + diagram +
             ":2: cannot start the diagram: not enough memory for the FIFO of the feed (16 elements of 104857601 "
             "bytes, the size of its longest sample)\n"},
    };
    for (const Case& c : cases) {
        DozeruResult result;
        {
            ResourceLimit limit(RLIMIT_AS, c.addressSpace);
            result = RunDozeru({"run", diagram, "--package", Package});
        }
        EXPECT_EQ(result.status, c.status) << c.addressSpace << " bytes: " << result.output;
        EXPECT_NE(result.output.find(c.said), std::string::npos) << c.addressSpace << " bytes: " << result.output;
    }
}
#endif

}  // namespace
}  // namespace pellmora::test
