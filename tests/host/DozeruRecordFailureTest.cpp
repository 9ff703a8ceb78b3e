// A recording whose writes fail (as on a full disk): dozeru runs under a file size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored, so that a write past the limit fails with EFBIG).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "DozeruRun.h"
#include "ResourceLimit.h"

namespace pellmora::test {
namespace {

const std::string Package = PELLMORA_PACKAGE_PATH;

// Regression: the summary counted every row handed to the recorder ("1000000 rows" for a file
// of 0 bytes), and the file ended inside a row. Now the file ends at its last whole row and the
// summary counts the rows in it. Columns: the file size limit in bytes, inside a row: before
// the first buffer of 1 MiB is written, and after it.
TEST(DozeruRecordFailureTest, TheFileEndsAtItsLastWholeRowAndTheSummaryCountsThem) {
    ScratchFolder folder;
    std::string data;
    for (int i = 0; i < 100000; ++i) data += std::to_string(i) + ".25\n";  // rows of about 20 bytes: 2 MB
    folder.Write("ramp.csv", data);
    const std::string diagram =
        folder.Write("a.diagram", "component d UnitDelay\nfeed d.input float64 ramp.csv\nrecord d.output out/d.csv\nrun\n");
    const std::string recorded = folder / "out/d.csv";
    for (const rlim_t limit : {rlim_t{100003}, rlim_t{1500007}}) {
        DozeruResult result;
        {
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            ResourceLimit fileSize(RLIMIT_FSIZE, limit);
            result = RunDozeru({"run", diagram, "--package", Package});
            std::signal(SIGXFSZ, previous);
        }
        EXPECT_EQ(result.status, 1) << limit << ": " << result.output;
        EXPECT_NE(result.output.find("dozeru: cannot write " + recorded + ": File too large\n"), std::string::npos)
            << limit << ": " << result.output;
        const std::string content = ReadFile(recorded);
        ASSERT_FALSE(content.empty()) << limit;
        EXPECT_LE(content.size(), limit);
        EXPECT_EQ(content.back(), '\n') << limit << ": cut row " << content.substr(content.rfind('\n') + 1);
        const std::vector<std::string> rows = ReadLines(recorded);
        EXPECT_NE(result.output.find(recorded + ": " + std::to_string(rows.size()) + " rows\n"), std::string::npos)
            << limit << ": " << rows.size() << " rows in the file; " << result.output;
    }
}

}  // namespace
}  // namespace pellmora::test
