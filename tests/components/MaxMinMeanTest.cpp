// MaxMinMeanforArray and MaxMinMeanforMultipleSignals through the loaded package. Each diagram
// runs the three modes side by side on the same inputs: one component per mode, named after it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "PackageFixture.h"

namespace {

using Vector = std::vector<double>;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The order of `modes` fixes the index used by `Results`, `components` and `probes`. Each string
// serves as the component's name and as its "mode" value.
const std::array<const char*, 3> modes{"max", "min", "mean"};

// Equal to the last bit, the sign of zero included; NaN equal to NaN.
bool Same(double a, double b) {
    // `a == b` alone would treat -0.0 and 0.0 as equal, so the NegativeZeroFirst case could not
    // tell its max from the PositiveZeroFirst one. NaN compares unequal even to itself, which is
    // why it needs its own branch.
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Expected results in mode order: max, min, mean.
using Results = std::array<double, 3>;

// Slot m of `components` and `probes` belongs to `modes[m]`. AddPerMode must run before
// ExpectPerMode or CheckOutput, because both arrays start as null pointers.
class StatisticsDiagram : public pellmora::test::DiagramTest {
protected:
    // One component of `model` per mode, each with a probe on "output".
    void AddPerMode(const std::string& model) {
        for (std::size_t m = 0; m < modes.size(); ++m) {
            // Every component is named after its mode, so a failing probe or an error list points
            // straight to the mode.
            components[m] = &Add(model, modes[m]);
            Set(*components[m], "mode", modes[m]);
            probes[m] = &Probe(*components[m], "output");
        }
    }
    // Waits for `count` outputs per mode.
    void ExpectPerMode(std::size_t count) {
        // Waits on each of the three probes separately, so a mode that produces fewer outputs
        // fails here.
        for (dozeru::HostProbe* probe : probes) Expect(*probe, count);
    }
    // Checks output `index` of every mode: its value, one item, its timestamp.
    void CheckOutput(std::size_t index, const Results& expected, std::int64_t timestamp) {
        for (std::size_t m = 0; m < modes.size(); ++m) {
            const auto samples = probes[m]->Samples();
            // ASSERT inside a void helper returns only from CheckOutput. This stops the
            // `samples[index]` access from going out of range, and the calling test carries on.
            ASSERT_GT(samples.size(), index) << modes[m];
            EXPECT_PRED2(Same, samples[index].Value<double>(0), expected[m]) << modes[m] << ", output " << index;
            // Both reductions produce a single item per output, whatever the width of the input.
            EXPECT_EQ(samples[index].vectorSize, 1) << modes[m];
            EXPECT_EQ(samples[index].timestamp, timestamp) << modes[m];
        }
    }

    // Value-initialised to null until AddPerMode fills them.
    std::array<DODOComponent*, 3> components{};
    std::array<dozeru::HostProbe*, 3> probes{};
};

// --- MaxMinMeanforArray ---------------------------------------------------------------------

class ArrayDiagram : public StatisticsDiagram {
protected:
    // The default capacity of 4 fits the longest vectors in the ArrayReductions table, {3, 7, 7,
    // 1} and the SumLeftToRight row.
    void Build(std::int32_t capacity = 4) {
        AddPerMode("MaxMinMeanforArray");
        source = &Source("vectors", DODO::TypeFloat64, capacity);
        // One source feeds all three components, so every mode reduces exactly the same element.
        for (DODOComponent* component : components) Connect(*source, *component, "input");
    }
    dozeru::HostSource* source = nullptr;
};

// Columns: name, input vector, expected max, min and mean.
struct ArrayCase {
    const char* name;
    Vector input;
    Results expected;
};

void PrintTo(const ArrayCase& c, std::ostream* out) { *out << c.name; }

class ArrayReductions : public ArrayDiagram, public ::testing::WithParamInterface<ArrayCase> {};

TEST_P(ArrayReductions, ReducesTheItemsOfEachElement) {
    const ArrayCase& c = GetParam();
    Build();
    engine.Start();
    // The output must carry this input timestamp, 123456, unchanged.
    ASSERT_TRUE(source->Write(123456, c.input));
    ExpectPerMode(1);
    CheckOutput(0, c.expected, 123456);
}

// Plain: max 7, min 1, mean 18 / 4 = 4.5. NaNLaterNeverReplaces: 1 starts, the NaN fails both
// strict comparisons, 2 then beats 1 for max, and the NaN still reaches the sum, so the mean is
// NaN.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ArrayReductions,
    ::testing::Values(ArrayCase{"Plain", {3, 7, 7, 1}, {7, 1, 4.5}},
                      ArrayCase{"OneItem", {-2.5}, {-2.5, -2.5, -2.5}},
                      ArrayCase{"NaNFirstStays", {NaN, 1, 2}, {NaN, NaN, NaN}},
                      ArrayCase{"NaNLaterNeverReplaces", {1, NaN, 2}, {2, 1, NaN}},
                      // Strict comparisons: the earliest of equal values stays.
                      ArrayCase{"NegativeZeroFirst", {-0.0, 0.0}, {-0.0, -0.0, 0.0}},
                      ArrayCase{"PositiveZeroFirst", {0.0, -0.0}, {0.0, 0.0, 0.0}},
                      // Summed left to right: 1e16 + 1 rounds back to 1e16 twice (a compensated
                      // or pairwise sum would not give 0).
                      ArrayCase{"SumLeftToRight", {1e16, 1, 1, -1e16}, {1e16, -1e16, 0}}),
    [](const ::testing::TestParamInfo<ArrayCase>& info) { return std::string(info.param.name); });

// The empty element produces no output in any mode. The second write proves the components keep
// running afterwards: max 6, min 5, mean 11 / 2 = 5.5, with timestamp 2.
TEST_F(ArrayDiagram, AnEmptyVectorYieldsNoOutput) {
    Build();
    engine.Start();
    ASSERT_TRUE(source->Write(1, Vector{}));
    ASSERT_TRUE(source->Write(2, Vector{5, 6}));
    ExpectPerMode(1);
    // Waiting until idle before counting means a late output for the empty element would still be
    // seen.
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    for (dozeru::HostProbe* probe : probes) EXPECT_EQ(probe->Count(), 1u) << probe->Name();
    CheckOutput(0, {6, 5, 5.5}, 2);
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
}

// --- MaxMinMeanforMultipleSignals -----------------------------------------------------------

std::vector<std::string> InputNames(const DODOComponent& component) {
    std::vector<std::string> names;
    // Keeps the order of Inputs(), so the comparisons against SignalNames also check the input
    // order.
    for (const auto& input : component.Inputs()) names.push_back(input->ShortName());
    return names;
}

std::vector<std::string> SignalNames(int count) {
    std::vector<std::string> names;
    // The numbers start at 1 and are written in decimal: count 3 gives input_signal1 to
    // input_signal3.
    for (int i = 1; i <= count; ++i) names.push_back("input_signal" + std::to_string(i));
    return names;
}

class SignalsDiagram : public StatisticsDiagram {
protected:
    // `count` inputs per component; source i feeds input_signal<i+1> of every component.
    void Build(int count, std::int32_t capacity = 1) {
        AddPerMode("MaxMinMeanforMultipleSignals");
        // The count is set before any Connect, because the inputs named input_signal<k> only exist
        // once n_input_signal has been set.
        for (DODOComponent* component : components) Set(*component, "n_input_signal", std::to_string(count));
        for (int i = 0; i < count; ++i) {
            sources.push_back(&Source("signal" + std::to_string(i + 1), DODO::TypeFloat64, capacity));
            for (DODOComponent* component : components)
                Connect(*sources.back(), *component, ("input_signal" + std::to_string(i + 1)).c_str());
        }
    }
    // `sources[i]` feeds input_signal<i+1>, so the i-th input in a test table belongs to
    // `sources[i]`.
    std::vector<dozeru::HostSource*> sources;
};

TEST(MaxMinMeanforMultipleSignalsDefinition, CreatesNoInputBeforeDynamic) {
    // The definition declares no inputs at all; every input comes from the n_input_signal
    // property.
    EXPECT_EQ(pellmora::test::ThePackage().Find("MaxMinMeanforMultipleSignals")->inputCount, 0);
}

// Columns: name, input count, one element per input (timestamps 10, 20, ...), expected results.
struct SignalsCase {
    const char* name;
    int count;
    std::vector<Vector> inputs;
    Results expected;
};

void PrintTo(const SignalsCase& c, std::ostream* out) { *out << c.name; }

class SignalsReductions : public SignalsDiagram, public ::testing::WithParamInterface<SignalsCase> {};

TEST_P(SignalsReductions, ReducesTheFirstItemOfEveryInputStampedWithTheFirstInput) {
    const SignalsCase& c = GetParam();
    // A capacity of 2 lets the two-item vectors of ItemsBeyondTheFirstIgnored fit.
    Build(c.count, 2);
    for (DODOComponent* component : components) ASSERT_EQ(InputNames(*component), SignalNames(c.count));
    engine.Start();
    // Written last to first: the step must still take its timestamp from input_signal1.
    for (std::size_t i = c.inputs.size(); i-- > 0;)
        ASSERT_TRUE(sources[i]->Write(10 * static_cast<std::int64_t>(i + 1), c.inputs[i]));
    ExpectPerMode(1);
    // 10 is `sources[0]`'s timestamp, 10 × (0 + 1), written last by the loop above.
    CheckOutput(0, c.expected, 10);
}

std::vector<Vector> TwelveSignals() {
    std::vector<Vector> inputs;
    for (int i = 1; i <= 12; ++i) inputs.push_back({static_cast<double>(i % 5) - 1.5});
    // Each value is a whole number minus 1.5, which is exact in double, so the expected mean is
    // exactly 5 / 12.
    return inputs;  // i mod 5 - 1.5: max 2.5, min -1.5, sum 23 - 18 = 5 (all exact)
}

// Three: mean (4 − 2 + 1) / 3 = 1. NaNOnASecondInput: max and min keep 4 and 1 because the NaN
// never wins a comparison, but the sum makes the mean NaN.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalsReductions,
    ::testing::Values(SignalsCase{"Three", 3, {{4}, {-2}, {1}}, {4, -2, 1}},
                      SignalsCase{"ItemsBeyondTheFirstIgnored", 3, {{4, 100}, {-2, -100}, {1, 50}}, {4, -2, 1}},
                      SignalsCase{"One", 1, {{-7.25}}, {-7.25, -7.25, -7.25}},
                      SignalsCase{"NaNOnASecondInput", 3, {{4}, {NaN}, {1}}, {4, 1, NaN}},
                      SignalsCase{"Twelve", 12, TwelveSignals(), {2.5, -1.5, 5.0 / 12}}),
    [](const ::testing::TestParamInfo<SignalsCase>& info) { return std::string(info.param.name); });

// Step k pairs element k of signal1 with element k of signal2: step 1 gives max 10, min 1, mean
// 5.5. The timestamp 99 on signal2 never appears in any output.
TEST_F(SignalsDiagram, EachStepTakesOneElementFromEveryInputInTurn) {
    Build(2);
    engine.Start();
    // All of signal1 is written before signal2, yet the outputs still pair the elements by
    // position.
    for (std::int64_t t = 1; t <= 3; ++t) ASSERT_TRUE(sources[0]->Write(t, Vector{static_cast<double>(t)}));
    for (double v : {10.0, 20.0, 30.0}) ASSERT_TRUE(sources[1]->Write(99, Vector{v}));
    ExpectPerMode(3);
    CheckOutput(0, {10, 1, 5.5}, 1);
    CheckOutput(1, {20, 2, 11}, 2);
    CheckOutput(2, {30, 3, 16.5}, 3);
}

TEST_F(SignalsDiagram, TwelveInputsAreNamedInDecimal) {
    DODOComponent& stats = Add("MaxMinMeanforMultipleSignals", "stats");
    Set(stats, "n_input_signal", "12");
    EXPECT_EQ(InputNames(stats), SignalNames(12));
    // Index 9 is the tenth input, so it must be named input_signal10.
    EXPECT_STREQ(stats.Input(9).ShortName(), "input_signal10");
    EXPECT_STREQ(stats.Input(11).ShortName(), "input_signal12");
}

// A fresh component starts with one input. Going from 3 down to 2 drops input_signal3.
TEST_F(SignalsDiagram, LoweringTheCountBeforeStartRemovesInputs) {
    DODOComponent& stats = Add("MaxMinMeanforMultipleSignals", "stats");
    EXPECT_EQ(InputNames(stats), SignalNames(1)) << "the default count";
    Set(stats, "n_input_signal", "3");
    EXPECT_EQ(InputNames(stats), SignalNames(3));
    Set(stats, "n_input_signal", "2");
    EXPECT_EQ(InputNames(stats), SignalNames(2));
}

// Build(3) followed by a count of 2 keeps the connections on inputs 1 and 2. The step then runs
// without `sources[2]`: mean (3 − 1) / 2 = 1, with timestamp 5 from signal1.
TEST_F(SignalsDiagram, ConnectionsOfKeptInputsSurviveAChangeOfCount) {
    Build(3);
    for (DODOComponent* component : components) Set(*component, "n_input_signal", "2");
    engine.Start();
    ASSERT_TRUE(sources[0]->Write(5, Vector{3}));
    ASSERT_TRUE(sources[1]->Write(6, Vector{-1}));
    ExpectPerMode(1);
    CheckOutput(0, {3, -1, 1}, 5);
}

// A count of 0 is accepted and leaves no inputs. The failure only shows at the first step, as the
// error named below.
TEST_F(SignalsDiagram, NoInputFailsTheFirstStep) {
    DODOComponent& stats = Add("MaxMinMeanforMultipleSignals", "stats");
    Set(stats, "n_input_signal", "0");
    EXPECT_TRUE(stats.Inputs().empty());
    engine.Start();
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"stats"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, "Trying to access unknown input #0"));
}

// Columns: a count that Dynamic refuses (outside 0 to 2147483647, where it would be cut to 32
// bits or taken as unsigned; or more inputs than memory holds); the start of the refusal.
class SignalsRefusedCount : public SignalsDiagram, public ::testing::WithParamInterface<std::pair<long, std::string>> {};

TEST_P(SignalsRefusedCount, IsRefusedInDynamicAndKeepsTheComponentFromStarting) {
    const auto& [count, refusal] = GetParam();
    DODOComponent& stats = Add("MaxMinMeanforMultipleSignals", "stats");
    Set(stats, "n_input_signal", "2");
    // This is the refused value; the earlier Set to 2 supplies the inputs that must stay as they
    // were.
    engine.SetProperty(stats, "n_input_signal", std::to_string(count));
    EXPECT_TRUE(stats.IsInError());
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, refusal)) << refusal;
    EXPECT_EQ(InputNames(stats), SignalNames(2)) << "the inputs stay as they were";

    // Clearing the log makes the check after Start prove that the refusal is reported again when
    // starting.
    log.Clear();
    engine.Start();
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"stats"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, refusal)) << refusal;
    // Stop comes before the count is changed back to a valid value.
    engine.Stop();

    Set(stats, "n_input_signal", "1");
    EXPECT_FALSE(stats.IsInError()) << "a valid count is accepted again";
    EXPECT_EQ(InputNames(stats), SignalNames(1));
}

std::pair<long, std::string> OutOfRange(long count) {
    // The full message names the component and echoes the refused count in decimal.
    return {count, "component stats: n_input_signal must lie between 0 and 2147483647 (it is " +
                       std::to_string(count) + ")"};
}

std::vector<std::pair<long, std::string>> RefusedCounts() {
    // 2147483647 is inside the range but asks for too many inputs. Only the start of that refusal
    // is given, and log.Contains is checked against it.
    std::vector<std::pair<long, std::string>> counts = {
        OutOfRange(-1), OutOfRange(-2147483648L),
        {2147483647L, "component stats: 2147483647 inputs need at least "}};
    // Beyond 32 bits, where the host's integer (long) holds it; on Windows the host refuses the text.
    if (sizeof(long) > 4) counts.push_back(OutOfRange(static_cast<long>(4294967297LL)));
    return counts;
}

INSTANTIATE_TEST_SUITE_P(Counts, SignalsRefusedCount, ::testing::ValuesIn(RefusedCounts()));

}  // namespace
