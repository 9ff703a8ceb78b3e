// The engine's contracts as components rely on them: FIFOs, sampling, stop, sequential mode,
// threading masks, timestamps and the overflow check.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "PackageFixture.h"
#include "TestComponents.h"

namespace {

using enginetest::Record;
using namespace std::chrono_literals;

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { enginetest::ResetRecords(); }
    ~EngineTest() override { engine.Stop(); }

    pellmora::test::LogCapture log;
    dozeru::Engine engine;
};

TEST_F(EngineTest, FifoReaderSeesEveryElementInOrderBehindASlowReader) {
    DODOComponent& relay = engine.AddComponent(enginetest::RelayModel(), "relay");
    ASSERT_TRUE(engine.SetProperty(relay, "pace_us", "100"));
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    engine.Connect(source.Out(), relay.Input("input"));
    dozeru::HostProbe& probe = engine.AddProbe("probe", relay.Output("output"));
    engine.Start();
    constexpr int Count = 300;  // far more than the FIFO holds: the writer has to wait
    for (int i = 1; i <= Count; ++i) ASSERT_TRUE(source.Write(i, std::vector<double>{double(i)}));
    ASSERT_TRUE(probe.WaitForCount(Count, 10s));
    const auto samples = probe.Samples();
    for (int i = 0; i < Count; ++i) {
        EXPECT_EQ(samples[std::size_t(i)].Value<double>(0), i + 1.0);
        EXPECT_EQ(samples[std::size_t(i)].timestamp, i + 1);
    }
}

// A long stream through two unpaced relays, the source writing in bursts: every FIFO runs both
// empty and full many times, so its reader and its writer each sleep and are woken over and
// over. A wake-up lost anywhere leaves the stream stuck. Once with each FIFO's reader alone, once
// with a sampling probe beside it (a FIFO with several readers hands over under its lock).
class StreamThroughRelays : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StreamThroughRelays, ArrivesWholeThoughEveryWaitSleeps) {
    DODOComponent& first = engine.AddComponent(enginetest::RelayModel(), "first");
    DODOComponent& second = engine.AddComponent(enginetest::RelayModel(), "second");
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    engine.Connect(source.Out(), first.Input("input"));
    engine.Connect(first.Output("output"), second.Input("input"));
    dozeru::HostProbe& probe = engine.AddProbe("probe", second.Output("output"));
    if (GetParam()) {
        engine.AddProbe("feed_sampler", source.Out(), DODO::SamplingReader);
        engine.AddProbe("first_sampler", first.Output("output"), DODO::SamplingReader);
    }
    engine.Start();
    constexpr int Count = 20000;
    for (int i = 1; i <= Count; ++i) {
        ASSERT_TRUE(source.Write(i, std::vector<double>{double(i)}));
        if (i % 64 == 0) std::this_thread::sleep_for(100us);  // long enough for the readers to sleep
    }
    ASSERT_TRUE(probe.WaitForCount(Count, 60s));
    const auto samples = probe.Samples();
    for (int i = 0; i < Count; ++i) ASSERT_EQ(samples[std::size_t(i)].Value<double>(0), i + 1.0) << "at " << i;
}
INSTANTIATE_TEST_SUITE_P(Readers, StreamThroughRelays, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithSamplers" : "Alone"; });

TEST_F(EngineTest, SamplingReaderGivesTheNewestElement) {
    DODOComponent& relay = engine.AddComponent(enginetest::RelayModel(), "relay");
    dozeru::HostSource& input = engine.AddSource("feed", DODO::TypeFloat64, 1);
    dozeru::HostSource& gain = engine.AddSource("gain", DODO::TypeFloat64, 1);
    engine.Connect(input.Out(), relay.Input("input"));
    engine.Connect(gain.Out(), relay.Input("gain"));
    dozeru::HostProbe& probe = engine.AddProbe("probe", relay.Output("output"));
    engine.Start();
    for (double g : {2.0, 3.0, 5.0}) gain.Write(0, std::vector<double>{g});
    input.Write(0, std::vector<double>{1.0});
    ASSERT_TRUE(probe.WaitForCount(1, 10s));
    ASSERT_TRUE(engine.WaitUntilIdle(10s));
    input.Write(0, std::vector<double>{2.0});  // no new gain: the newest is read again
    ASSERT_TRUE(probe.WaitForCount(2, 10s));
    EXPECT_EQ(probe.Samples()[0].Value<double>(0), 5.0);
    EXPECT_EQ(probe.Samples()[1].Value<double>(0), 10.0);
}

// Columns: the host call the component blocks in.
class StopWhileBlocked : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StopWhileBlocked, EndsCoreByTheStopExceptionAndDeathStillRuns) {
    DODOComponent& blocker = engine.AddComponent(enginetest::BlockerModel(), "blocker");
    ASSERT_TRUE(engine.SetProperty(blocker, "mode", GetParam()));
    // A reader that never reads, so that writing fills the FIFO and then waits.
    DODOComponent& stalled = engine.AddComponent(enginetest::BlockerModel(), "stalled");
    ASSERT_TRUE(engine.SetProperty(stalled, "mode", "wait"));
    engine.Connect(blocker.Output("output"), stalled.Input("input"));
    engine.Start();
    // Stop once Core has begun (thread start-up may take long on a loaded machine), and has had
    // time to block in its call.
    for (int waited = 0; waited < 10000 && Record("blocker").coresBegun == 0; ++waited) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    engine.Stop();
    EXPECT_EQ(Record("blocker").births, 1);
    EXPECT_EQ(Record("blocker").stopExceptions, 1);
    EXPECT_EQ(Record("blocker").cores, 0);
    EXPECT_EQ(Record("blocker").deaths, 1);
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
}

INSTANTIATE_TEST_SUITE_P(HostCalls, StopWhileBlocked, ::testing::Values("read", "write", "wait"));

TEST_F(EngineTest, SequentialModeRunsCoreInTheWritersThread) {
    DODOComponent& relay = engine.AddComponent(enginetest::RelayModel(), "relay");
    ASSERT_TRUE(engine.SetProperty(relay, "threaded", "false"));
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    engine.Connect(source.Out(), relay.Input("input"));
    dozeru::HostProbe& probe = engine.AddProbe("probe", relay.Output("output"));
    Record("relay").writerThread = std::this_thread::get_id();
    engine.Start();
    EXPECT_EQ(Record("relay").births, 1) << "Birth runs at start";
    for (double v : {1.0, 2.0, 3.0}) source.Write(0, std::vector<double>{v});
    EXPECT_EQ(Record("relay").cores, 3) << "each publication ran one Core before Write returned";
    EXPECT_TRUE(Record("relay").coreOnWriterThread);
    ASSERT_TRUE(probe.WaitForCount(3, 10s));
    engine.Stop();
    EXPECT_EQ(Record("relay").deaths, 1);
}

TEST_F(EngineTest, ThreadingMaskOverridesTheThreadedPropertyWithAWarning) {
    DODOComponent& threadedOnly = engine.AddComponent(enginetest::BlockerModel(), "blocker");
    ASSERT_TRUE(engine.SetProperty(threadedOnly, "threaded", "false"));
    DODOComponentDefinition sequentialOnlyModel = enginetest::RelayModel();
    sequentialOnlyModel.threadingMask = 2;
    DODOComponent& sequentialOnly = engine.AddComponent(sequentialOnlyModel, "relay");
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    engine.Connect(source.Out(), sequentialOnly.Input("input"));
    engine.Start();
    EXPECT_TRUE(log.Contains(DODO::ReportWarningLevel,
                             "component blocker: Sequential behaviour is not allowed anymore for this component (its "
                             "threading model may have changed since last save operation)."));
    EXPECT_TRUE(log.Contains(DODO::ReportWarningLevel,
                             "component relay: Threaded behaviour is not allowed anymore for this component (its "
                             "threading model may have changed since last save operation)."));
    EXPECT_FALSE(threadedOnly.IsSequential());
    EXPECT_TRUE(sequentialOnly.IsSequential());
}

TEST_F(EngineTest, TimestampZeroBecomesTheTimeOfIssue) {
    DODOComponent& relay = engine.AddComponent(enginetest::RelayModel(), "relay");
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    engine.Connect(source.Out(), relay.Input("input"));
    dozeru::HostProbe& direct = engine.AddProbe("direct", source.Out());
    engine.Start();
    std::this_thread::sleep_for(2ms);
    source.Write(0, std::vector<double>{1.0});
    ASSERT_TRUE(direct.WaitForCount(1, 10s));
    const dozeru::ProbeSample sample = direct.Samples()[0];
    EXPECT_GT(sample.timeOfIssue, 0);
    EXPECT_EQ(sample.timestamp, sample.timeOfIssue);
}

// Columns: a vector size outside 0 to the capacity (2), the text the refusal reports.
struct RefusedVectorSize {
    std::int32_t vectorSize;
    const char* text;
};

void PrintTo(const RefusedVectorSize& c, std::ostream* out) { *out << "VectorSize " << c.vectorSize; }

class RefusedPublication : public EngineTest, public ::testing::WithParamInterface<RefusedVectorSize> {};

// Readers size their reads by VectorSize(): an element outside 0 to its capacity never reaches them.
TEST_P(RefusedPublication, AVectorSizeOutsideTheCapacityIsReportedAndNothingIsPublished) {
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 2);
    dozeru::HostProbe& probe = engine.AddProbe("probe", source.Out());
    engine.Start();
    DODOIOElt* element = source.StartWriting(source.Out());
    element->VectorSize() = GetParam().vectorSize;
    EXPECT_THROW(source.StopWriting(element, false), int);
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, std::string("source feed: ") + GetParam().text));
    ASSERT_TRUE(engine.WaitUntilIdle(10s));
    EXPECT_EQ(probe.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RefusedPublication,
    ::testing::Values(RefusedVectorSize{3, "Buffer overflow detected: VectorSize(3) > BufferSize(2)"},
                      RefusedVectorSize{-1, "Negative vector size detected: VectorSize(-1) < 0"},
                      RefusedVectorSize{-2147483647 - 1,
                                        "Negative vector size detected: VectorSize(-2147483648) < 0"}));

// Regression: AllocOutputBuffer used to replace the buffer of every element, also of one a
// reader held, which then read freed memory (here: zeros of the new buffer).
TEST_F(EngineTest, ReallocatingLeavesAnElementAReaderHoldsUntouched) {
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 2);
    dozeru::HostProbe& probe = engine.AddProbe("probe", source.Out());
    std::atomic<bool> holding{false};
    std::atomic<bool> reallocated{false};
    std::mutex seenLock;
    std::vector<std::pair<std::vector<double>, std::int32_t>> seen;  // items and capacity of each element
    probe.SetCallback([&](DODOIOElt& element) {
        holding = true;
        while (!reallocated) std::this_thread::yield();
        std::vector<double> items;
        for (int i = 0; i < element.VectorSize(); ++i) items.push_back(element.Float64(i));
        std::lock_guard<std::mutex> lock(seenLock);
        seen.emplace_back(items, element.BufferSize());
    });
    engine.Start();
    ASSERT_TRUE(source.Write(0, std::vector<double>{1.5, 2.5}));
    while (!holding) std::this_thread::yield();
    source.Out().AllocOutputBuffer(1000, true);
    reallocated = true;
    constexpr int Later = 40;  // more than the FIFO has slots: the held one is written again
    for (int i = 0; i < Later; ++i) ASSERT_TRUE(source.Write(0, std::vector<double>(3, double(i))));
    ASSERT_TRUE(engine.WaitUntilIdle(10s));

    std::lock_guard<std::mutex> lock(seenLock);
    ASSERT_EQ(seen.size(), std::size_t{Later + 1});
    EXPECT_EQ(seen[0].first, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(seen[0].second, 2);
    for (int i = 0; i < Later; ++i) {
        EXPECT_EQ(seen[std::size_t(i) + 1].first, std::vector<double>(3, double(i)));
        EXPECT_EQ(seen[std::size_t(i) + 1].second, 1000);
    }
}

TEST_F(EngineTest, AComponentEndedInErrorRunsDeathAndNoLongerHoldsItsWriterBack) {
    DODOComponent& blocker = engine.AddComponent(enginetest::BlockerModel(), "blocker");
    ASSERT_TRUE(engine.SetProperty(blocker, "mode", "fail"));
    dozeru::HostSource& source = engine.AddSource("feed", DODO::TypeFloat64, 1);
    engine.Connect(source.Out(), blocker.Input("input"));
    engine.Start();
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(source.Write(0, std::vector<double>{1.0}));
    ASSERT_TRUE(engine.WaitUntilIdle(10s));
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"blocker"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, "component blocker: failed on purpose"));
    EXPECT_EQ(Record("blocker").deaths, 1);
}

}  // namespace
