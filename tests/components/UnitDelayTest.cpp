// UnitDelay through the loaded package: delay, filling zeros, vector sizes, timestamps,
// capacity, restart and the refused settings.
#include <gtest/gtest.h>

#include "PackageFixture.h"

namespace {

using Vector = std::vector<double>;

// Each test builds one UnitDelay fed by a float64 source and watched by a probe. Element capacity
// is set per test so that the capacity checks can be reached.
class UnitDelayDiagram : public pellmora::test::DiagramTest {
protected:
    // A source of `capacity` items per element, a UnitDelay and a probe on its output.
    void Build(long delay, std::int32_t capacity = 4) {
        unit = &Add("UnitDelay", "delay");
        Set(*unit, "delay_length", std::to_string(delay));
        source = &Source("feed", DODO::TypeFloat64, capacity);
        Connect(*source, *unit, "input");
        probe = &Probe(*unit, "output");
    }
    // Consecutive timestamps start at 10^12 µs, far above any time since birth, so an output that
    // copied its input's timestamp would fail the bound in the timestamp test.
    void Feed(const std::vector<Vector>& inputs, std::int64_t timestamp = 1'000'000'000'000) {
        for (const Vector& input : inputs) ASSERT_TRUE(source->Write(timestamp++, input));
    }

    DODOComponent* unit = nullptr;
    dozeru::HostSource* source = nullptr;
    dozeru::HostProbe* probe = nullptr;
};

// Columns: delay length, input vectors, expected output vectors.
struct DelayCase {
    long delay;
    std::vector<Vector> inputs;
    std::vector<Vector> outputs;
};

void PrintTo(const DelayCase& c, std::ostream* out) {
    *out << "delay_length " << c.delay << ", " << c.inputs.size() << " inputs";
}

class UnitDelayCases : public UnitDelayDiagram, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(UnitDelayCases, OutputsTheElementDelayLengthStepsEarlierAndZerosWhileFilling) {
    const DelayCase& c = GetParam();
    Build(c.delay);
    engine.Start();
    Feed(c.inputs);
    Expect(*probe, c.outputs.size());
    const auto samples = probe->Samples();
    ASSERT_EQ(samples.size(), c.outputs.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].Values<double>(), c.outputs[i]) << "output " << i;
        // Every output has capacity 4, the source capacity given to Build, even while the delay is
        // still filling with zeros.
        EXPECT_EQ(samples[i].bufferSize, 4) << "capacity of the run's first input element";
    }
}

// With delay_length 3, the first three outputs are zeros and input k comes out at step k + 3, so
// eight inputs give 0, 0, 0, 1, 2, 3, 4, 5.
INSTANTIATE_TEST_SUITE_P(
    Delays, UnitDelayCases,
    ::testing::Values(DelayCase{1, {{1}, {2}, {3}}, {{0}, {1}, {2}}},
                      DelayCase{3, {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}}, {{0}, {0}, {0}, {1}, {2}, {3}, {4}, {5}}},
                      DelayCase{2,
                                {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}},
                                {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 3, 4}}},
                      // The output takes the vector size of the element of its step, also while
                      // filling; a slot is read at the stride of the current step (zeroed storage).
                      DelayCase{1, {{1, 2}, {3}, {4, 5, 6}, {7}}, {{0, 0}, {1}, {3, 2, 0}, {4}}}));

// The inputs are stamped near 10^12, yet each output must lie between 0 and the microseconds
// elapsed since before Start, in non-decreasing order.
TEST_F(UnitDelayDiagram, StampsMicrosecondsSinceBirthWhateverTheInputTimestamps) {
    Build(1);
    const std::int64_t before = DODO::MonotonicMicroseconds();
    engine.Start();
    Feed({{1}, {2}, {3}});
    Expect(*probe, 3);
    const std::int64_t elapsed = DODO::MonotonicMicroseconds() - before;
    std::int64_t previous = 0;
    for (const auto& sample : probe->Samples()) {
        EXPECT_GE(sample.timestamp, previous);
        EXPECT_LE(sample.timestamp, elapsed);
        previous = sample.timestamp;
    }
}

// With delay 2, the restart discards the stored 2 and 3 from the first run: the outputs are 0, 0,
// 4 and not 2, 3, 4.
TEST_F(UnitDelayDiagram, RestartFillsWithZerosAgain) {
    Build(2);
    engine.Start();
    Feed({{1}, {2}, {3}});
    Expect(*probe, 3);
    engine.Stop();
    probe->Clear();
    engine.Start();
    Feed({{4}, {5}, {6}});
    Expect(*probe, 3);
    std::vector<double> outputs;
    for (const auto& sample : probe->Samples()) outputs.push_back(sample.Value<double>(0));
    EXPECT_EQ(outputs, (Vector{0, 0, 4}));
}

// Columns: delay length that Birth refuses.
class UnitDelayRefusedLength : public UnitDelayDiagram, public ::testing::WithParamInterface<long> {};

// These lengths are refused in Birth before any input arrives, so waiting until idle is enough to
// see the error.
TEST_P(UnitDelayRefusedLength, StopsInBirthWithAClearText) {
    Build(GetParam());
    engine.Start();
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"delay"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel,
                             "component delay: delay_length must lie between 1 and 2147483647 (it is " +
                                 std::to_string(GetParam()) + ")"));
    EXPECT_EQ(probe->Count(), 0u);
}

// The lengths are zero, a negative value, and 2147483648, one past the upper bound given in the
// error text.
INSTANTIATE_TEST_SUITE_P(OutOfRange, UnitDelayRefusedLength, ::testing::Values(0L, -3L, 2147483648L));

// A delay storage beyond half of physical memory (here 17 TB) is refused at the first step with
// the bytes asked for, and nothing is published.
TEST_F(UnitDelayDiagram, RefusesADelayStorageBeyondMemory) {
    // The storage is 2147483647 vectors × 1000 doubles × 8 bytes = 17179869176000 bytes. The text
    // shows this check is made only once an element arrives, which is why one input is fed.
    Build(2147483647, 1000);
    engine.Start();
    Feed({{1}});
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"delay"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel,
                             "component delay: the delay storage of 2147483647 vectors of 1000 doubles needs "
                             "17179869176000 bytes, more than half of the physical memory ("));
    EXPECT_EQ(probe->Count(), 0u);
}

// The first element fixes the stored capacity at 2 items. Later source elements are enlarged to
// hold 3, and the 3-item vector is refused while the earlier output stays the only one published.
TEST_F(UnitDelayDiagram, RefusesAVectorLongerThanTheFirstElementsCapacity) {
    Build(1, 2);
    engine.Start();
    Feed({{1, 2}});
    Expect(*probe, 1);
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    source->Out().AllocOutputBuffer(3, true);  // the source's later elements hold more
    Feed({{3, 4, 5}});
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"delay"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, "an input vector of 3 items exceeds the capacity of 2 items"));
    EXPECT_EQ(probe->Count(), 1u) << "nothing is published for the refused element";
}

// With capacity 0, even the first item index is out of bounds, and the error comes from the
// element access rather than from the component's own capacity check.
TEST_F(UnitDelayDiagram, AnInputOfCapacityZeroFailsTheItemAccess) {
    Build(1, 0);
    engine.Start();
    Feed({{}});
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"delay"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel,
                             "Element index is out of bounds. [elementIndex:0] >= [bufferElementCapacity:0]"));
}

}  // namespace
