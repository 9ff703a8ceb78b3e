// FIFOs of outputs: subsampled outputs, resized elements, and the cost of allocating large ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PackageFixture.h"
#include "TestComponents.h"

namespace {

using namespace std::chrono_literals;

class OutputRingTest : public ::testing::Test {
protected:
    OutputRingTest() { enginetest::ResetRecords(); }
    ~OutputRingTest() override { engine.Stop(); }

    // A relay whose output has the given FIFO size and subsampling (rows are read at creation).
    DODOComponent& AddRelay(std::int32_t fifoSize, std::int32_t subsampling) {
        DODOOutputDefinition& row = enginetest::RelayModel().outputs[0];
        const std::pair<std::int32_t, std::int32_t> saved{row.fifoSize, row.subsampling};
        row.fifoSize = fifoSize;
        row.subsampling = subsampling;
        DODOComponent& relay = engine.AddComponent(enginetest::RelayModel(), "relay");
        std::tie(row.fifoSize, row.subsampling) = saved;
        return relay;
    }

    pellmora::test::LogCapture log;
    dozeru::Engine engine;
};

// Columns: output FIFO size, subsampling n, elements written; the reader gets every n-th
// (n, 2n, ...) and nothing else. Regression: readers were woken only at multiples of n, so with n
// above the FIFO size the writer filled the FIFO and waited for ever, and below it the elements
// after the last multiple lay unseen.
struct Subsampled {
    std::int32_t fifoSize;
    std::int32_t subsampling;
    int written;
};

void PrintTo(const Subsampled& c, std::ostream* out) {
    *out << "FIFO " << c.fifoSize << ", subsampling " << c.subsampling << ", " << c.written << " written";
}

class SubsampledOutput : public OutputRingTest, public ::testing::WithParamInterface<Subsampled> {};

TEST_P(SubsampledOutput, ReadersSeeEveryNthElementAndTheWriterNeverStalls) {
    const Subsampled c = GetParam();
    DODOComponent& relay = AddRelay(c.fifoSize, c.subsampling);
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    engine.Connect(source.Out(), relay.Input("input"));
    dozeru::HostProbe& probe = engine.AddProbe("probe", relay.Output("output"));
    engine.Start();
    std::thread writer([&] {
        try {
            for (int i = 1; i <= c.written; ++i) source.Write(0, std::vector<double>{double(i)});
        } catch (int) {  // stopped while still writing: the test fails below
        }
    });
    const std::size_t expected = std::size_t(c.written / c.subsampling);
    const bool arrived = probe.WaitForCount(expected, 10s);
    if (!arrived) engine.Stop();  // frees a writer that a stalled relay keeps waiting
    writer.join();
    ASSERT_TRUE(arrived) << probe.Count() << " of " << expected << " arrived";
    ASSERT_TRUE(engine.WaitUntilIdle(10s));
    engine.Stop();
    const auto samples = probe.Samples();
    ASSERT_EQ(samples.size(), expected);
    for (std::size_t k = 0; k < expected; ++k)
        EXPECT_EQ(samples[k].Value<double>(0), double((k + 1) * std::size_t(c.subsampling))) << "element " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, SubsampledOutput,
                         ::testing::Values(Subsampled{16, 17, 17 * 20}, Subsampled{16, 4, 10},
                                           Subsampled{2, 3, 3 * 50}, Subsampled{16, 1, 100}));

// A new buffer size hands out zeroed element buffers, small ones kept in the slot itself as well
// as those on the heap: nothing written before shows through items a writer leaves unwritten.
TEST_F(OutputRingTest, ResizedElementsStartZeroed) {
    for (const std::int32_t items : {2, 64}) {  // 16 bytes (in the slot), 512 bytes (on the heap)
        SCOPED_TRACE(std::to_string(items) + " items, then one more");
        dozeru::Engine runs;
        dozeru::HostSource& source = runs.AddSource("feed", DODO::TypeFloat64, items);
        dozeru::HostProbe& probe = runs.AddProbe("probe", source.Out());
        std::mutex seenLock;
        std::vector<std::vector<double>> seen;  // every element's whole buffer
        probe.SetCallback([&](DODOIOElt& element) {
            const auto* data = static_cast<const double*>(element.Data());
            std::lock_guard<std::mutex> lock(seenLock);
            seen.emplace_back(data, data + element.BufferSize());
        });
        constexpr int EverySlot = 40;  // more than the FIFO has slots
        runs.Start();
        for (int i = 0; i < EverySlot; ++i) ASSERT_TRUE(source.Write(0, std::vector<double>(std::size_t(items), 7.5)));
        ASSERT_TRUE(runs.WaitUntilIdle(10s));
        source.Out().AllocOutputBuffer(items + 1, true);
        const double first = 1.0;
        for (int i = 0; i < EverySlot; ++i) ASSERT_TRUE(source.Write(0, &first, 1));
        ASSERT_TRUE(runs.WaitUntilIdle(10s));
        runs.Stop();

        std::lock_guard<std::mutex> lock(seenLock);
        ASSERT_EQ(seen.size(), std::size_t{2 * EverySlot});
        std::vector<double> expected(std::size_t(items) + 1, 0.0);
        expected[0] = 1.0;
        for (std::size_t i = EverySlot; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected) << "element " << i;
    }
}

#ifdef __linux__
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

// Regression: every slot of a FIFO was zeroed when allocated, so an output of large elements
// wrote its whole FIFO (here 18 slots of 8 MB) before its first element could leave.
TEST_F(OutputRingTest, LargeElementsAreNotTouchedBeforeTheyAreWritten) {
    constexpr std::int32_t Items = 1 << 20;  // 8 MB of doubles
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, Items);
    dozeru::HostProbe& probe = engine.AddProbe("probe", source.Out());
    const std::size_t before = ResidentBytes();
    engine.Start();
    const std::size_t after = ResidentBytes();
    const std::size_t grown = after > before ? after - before : 0;
    EXPECT_LT(grown, std::size_t{32} << 20) << "resident memory grew by " << grown << " bytes at start";
    std::vector<double> first(std::size_t(Items), 2.5);
    ASSERT_TRUE(source.Write(0, first));
    ASSERT_TRUE(probe.WaitForCount(1, 10s));
    EXPECT_EQ(probe.Samples()[0].Value<double>(Items - 1), 2.5);
}
#endif

}  // namespace
