// A recording whose writes fail (as on a full disk): dozeru runs under a file size limit
// (RLIMIT_FSIZE) with SIGXFSZ at its default action, which would kill it; dozeru ignores the
// signal, so that a write past the limit fails with EFBIG.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "DozeruRun.h"
#include "ResourceLimit.h"

namespace pellmora::test {
namespace {

const std::string Package = PELLMORA_PACKAGE_PATH;

// The numbered image files in a folder.
std::size_t ImageFiles(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().extension() == ".pgm" ? 1 : 0;
    return count;
}

// Regression: the summary counted every row handed to the recorder ("1000000 rows" for a file
// of 0 bytes), and the file ended inside a row; SIGXFSZ killed dozeru (status 153, no summary)
// with its files cut; the summary's errors did not count the failed recorder. Now the file ends
// at its last whole row and the summary counts the rows in it and the error; an image recorder's
// CSV likewise, with no image left without its row, not even a cut one. Columns: the case; the
// diagram (recording to out/r.csv); the file size limit in bytes; the file whose write fails (in
// out/); the summary's unit; the CSV's header lines.
TEST(DozeruRecordFailureTest, TheFileEndsAtItsLastWholeRowAndTheSummaryCountsThem) {
    struct Case {
        const char* name;
        const char* statements;
        rlim_t limit;
        const char* failing;
        const char* unit;
        std::size_t headerLines;
    };
    const char* const Rows = "component d UnitDelay\nfeed d.input float64 ramp.csv\nrecord d.output out/r.csv\nrun\n";
    const std::vector<Case> cases{
        {"rows, before the first 1 MiB buffer is written", Rows, 100003, "r.csv", "rows", 0},
        {"rows, after it", Rows, 1500007, "r.csv", "rows", 0},
        {"image headers",
         "component i StaticImageGenerator\nset i.X_pixels 4\nset i.Y_pixels 2\nset i.pPeriod 1000\n"
         "record i.Image out/r.csv\nrun for 1\n",
         401, "r.csv", "images", 1},  // a header of 71 bytes, rows of 31 to 37: 8 to 10 rows; dozeru's output fits
        {"an image file",
         "component i StaticImageGenerator\nset i.X_pixels 400\nset i.Y_pixels 300\nset i.pPeriod 100000\n"
         "record i.Image out/r.csv\nrun for 0.5\n",
         100003, "r_000000.pgm", "images", 1},
    };
    std::string data;
    for (int i = 0; i < 100000; ++i) data += std::to_string(i) + ".25\n";  // rows of about 20 bytes: 2 MB
    for (const Case& c : cases) {
        ScratchFolder folder;
        folder.Write("ramp.csv", data);
        const std::string diagram = folder.Write("a.diagram", c.statements);
        const std::string recorded = folder / "out/r.csv";
        DozeruResult result;
        {
            const auto previous = std::signal(SIGXFSZ, SIG_DFL);  // this process writes nothing meanwhile
            ResourceLimit fileSize(RLIMIT_FSIZE, c.limit);
            result = RunDozeru({"run", diagram, "--package", Package});
            std::signal(SIGXFSZ, previous);
        }
        EXPECT_EQ(result.status, 1) << c.name << ": " << result.output;
        const std::string failing = folder / (std::string("out/") + c.failing);
        EXPECT_NE(result.output.find("dozeru: cannot write " + failing + ": File too large\n"), std::string::npos)
            << c.name << ": " << result.output;
        EXPECT_NE(result.output.find("; 0 warnings, 1 error\n"), std::string::npos) << c.name << ": " << result.output;
        const std::string content = ReadFile(recorded);
        ASSERT_FALSE(content.empty()) << c.name;
        EXPECT_LE(content.size(), c.limit) << c.name;
        EXPECT_EQ(content.back(), '\n') << c.name << ": cut row " << content.substr(content.rfind('\n') + 1);
        const std::size_t rows = ReadLines(recorded).size() - c.headerLines;
        EXPECT_NE(result.output.find(recorded + ": " + std::to_string(rows) + " " + c.unit), std::string::npos)
            << c.name << ": " << rows << " rows in the file; " << result.output;
        if (c.headerLines > 0) {
            EXPECT_EQ(ImageFiles(folder / "out"), rows) << c.name;
        }
    }
}

}  // namespace
}  // namespace pellmora::test
