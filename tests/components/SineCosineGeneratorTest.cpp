// SineCosineGenerator through the loaded package: angle sequences and their signed wrap, the
// initial angle, gain sampling, bias, timestamps, one table run threaded and sequentially, a
// missing gain, and a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "PackageFixture.h"

namespace {

constexpr double RadiansPerDegree = 0.017453292519943295;  // the double nearest to pi / 180
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Seventeen significant digits make the double read back from the property text identical to the
// one written, so the exact comparisons below hold.
std::string Text(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// Equal to the last bit, NaN equal to NaN.
bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// One element written into the diagram: an increment (degrees) or a gain.
struct Event {
    enum Kind { Increment, Gain } kind;
    double value;
    std::int64_t timestamp;
};
Event Increment(double degrees, std::int64_t timestamp) { return {Event::Increment, degrees, timestamp}; }
Event Gain(double gain) { return {Event::Gain, gain, 7}; }  // gain timestamps must never reach an output

// What one increment must produce: the angle (degrees) after it and the gain it sees.
struct Step {
    double angle;
    double gain;
};

class SineCosineDiagram : public pellmora::test::DiagramTest {
protected:
    // The properties are set before the sources are connected. Sources carry one double per
    // element, and a probe records each output.
    void Build(double initAngle, double bias, bool threaded = true) {
        generator = &Add("SineCosineGenerator", "generator");
        Set(*generator, "InitAnglebias", Text(initAngle));
        Set(*generator, "DC_bias", Text(bias));
        Set(*generator, "threaded", threaded ? "true" : "false");
        increments = &Source("increments", DODO::TypeFloat64, 1);
        gains = &Source("gains", DODO::TypeFloat64, 1);
        Connect(*increments, *generator, "IncrementDegree");
        Connect(*gains, *generator, "Gain");
        sine = &Probe(*generator, "Sine");
        cosine = &Probe(*generator, "Cosine");
    }
    // Writes the events one by one, each followed by a wait until the diagram is idle, so that
    // a gain is in place before the increment that follows it.
    void Play(const std::vector<Event>& events) {
        for (const Event& event : events) {
            dozeru::HostSource& source = event.kind == Event::Increment ? *increments : *gains;
            // An ASSERT inside this helper returns only from Play, so the calling test keeps
            // running after a failed write or wait and reports its own failures after that.
            ASSERT_TRUE(source.Write(event.timestamp, std::vector<double>{event.value}));
            ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
        }
    }

    DODOComponent* generator = nullptr;
    dozeru::HostSource* increments = nullptr;
    dozeru::HostSource* gains = nullptr;
    dozeru::HostProbe* sine = nullptr;
    dozeru::HostProbe* cosine = nullptr;
};

// Columns: name, "InitAnglebias", "DC_bias", the events in order, the step of each increment.
// Outputs are compared to the last bit with sin/cos(angle × 0.017453292519943295) × gain + bias.
struct AngleCase {
    const char* name;
    double initAngle;
    double bias;
    std::vector<Event> events;
    std::vector<Step> steps;
};

void PrintTo(const AngleCase& c, std::ostream* out) { *out << c.name; }

// The expected angles are the previous angle plus the increment, reduced like std::fmod by 360
// while keeping their sign. For example, -300 + -100 = -400 becomes -40, then -40 + -100 = -140.
// The initial angle 725 plus 0 becomes 5. Only the latest gain before an increment counts: with
// Gain(3) then Gain(-0.5), the next step uses -0.5. An infinite increment makes the angle NaN,
// because fmod of infinity is NaN, and adding 90 to NaN keeps it NaN.
const AngleCase angleCases[] = {
    {"QuarterTurns", 0, 0,
     {Gain(1), Increment(90, 100), Increment(90, 200), Increment(90, 300), Increment(90, 400), Increment(90, 500)},
     {{90, 1}, {180, 1}, {270, 1}, {0, 1}, {90, 1}}},
    {"NegativeIncrementsStayNegative", 0, 0,
     {Gain(1), Increment(-100, 1), Increment(-100, 2), Increment(-100, 3), Increment(-100, 4), Increment(-100, 5)},
     {{-100, 1}, {-200, 1}, {-300, 1}, {-40, 1}, {-140, 1}}},
    {"SignKeptNotBroughtIntoOneTurn", 10, 0, {Gain(1), Increment(-30, 1), Increment(400, 2)}, {{-20, 1}, {20, 1}}},
    {"InitialAngleBeyondOneTurn", 725, 0, {Gain(1), Increment(0, 1), Increment(-5, 2)}, {{5, 1}, {0, 1}}},
    {"GainTakesEffectAtTheNextIncrement", 0, 0,
     {Gain(1), Increment(30, 1), Increment(30, 2), Gain(2), Increment(30, 3), Increment(30, 4), Gain(3), Gain(-0.5),
      Increment(30, 5)},
     {{30, 1}, {60, 1}, {90, 2}, {120, 2}, {150, -0.5}}},
    {"BiasAddedAfterGain", 0, 0.25, {Gain(0), Increment(45, 1), Gain(2), Increment(-10, 2)}, {{45, 0}, {35, 2}}},
    {"NonFiniteIncrementLeavesTheAngleNaN", 0, 0,
     {Gain(1), Increment(Infinity, 1), Increment(90, 2), Increment(NaN, 3)},
     {{NaN, 1}, {NaN, 1}, {NaN, 1}}},
};

class SineCosineAngles : public SineCosineDiagram,
                         public ::testing::WithParamInterface<std::tuple<AngleCase, bool>> {};

// Each case runs once threaded and once sequential. The expected values use the same
// degree-to-radian product as the table's comment, so Same can require equality to the last bit.
TEST_P(SineCosineAngles, WritesGainTimesSineAndCosineOfTheAccumulatedAnglePlusBias) {
    const auto& [c, threaded] = GetParam();
    Build(c.initAngle, c.bias, threaded);
    engine.Start();
    Play(c.events);
    Expect(*sine, c.steps.size());
    Expect(*cosine, c.steps.size());
    const auto sines = sine->Samples();
    const auto cosines = cosine->Samples();
    ASSERT_EQ(sines.size(), c.steps.size());
    ASSERT_EQ(cosines.size(), c.steps.size());

    // Outputs must carry the timestamp of the increment that produced them, never the 7 that every
    // gain is written with.
    std::vector<std::int64_t> incrementTimestamps;
    for (const Event& event : c.events)
        if (event.kind == Event::Increment) incrementTimestamps.push_back(event.timestamp);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const double radians = c.steps[i].angle * RadiansPerDegree;
        const double expectedSine = std::sin(radians) * c.steps[i].gain + c.bias;
        const double expectedCosine = std::cos(radians) * c.steps[i].gain + c.bias;
        const std::string where = "step " + std::to_string(i) + ", angle " + Text(c.steps[i].angle);
        EXPECT_PRED2(Same, sines[i].Value<double>(0), expectedSine) << where;
        EXPECT_PRED2(Same, cosines[i].Value<double>(0), expectedCosine) << where;
        EXPECT_EQ(sines[i].vectorSize, 1);
        EXPECT_EQ(cosines[i].vectorSize, 1);
        EXPECT_EQ(sines[i].timestamp, incrementTimestamps[i]) << "the increment's timestamp, step " << i;
        EXPECT_EQ(cosines[i].timestamp, incrementTimestamps[i]) << "the increment's timestamp, step " << i;
    }
    // No case, not even the NaN one, may end the generator in error.
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
}

INSTANTIATE_TEST_SUITE_P(Sequences, SineCosineAngles,
                         ::testing::Combine(::testing::ValuesIn(angleCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<SineCosineAngles::ParamType>& info) {
                             // The suffix keeps the threaded and sequential runs of one case apart
                             // in the test names.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Threaded" : "_Sequential");
                         });

TEST_F(SineCosineDiagram, QuarterTurnsGiveTheUnitCircle) {
    Build(0, 0);
    engine.Start();
    Play({Gain(1), Increment(90, 1), Increment(90, 2), Increment(90, 3), Increment(90, 4), Increment(90, 5)});
    Expect(*sine, 5);
    Expect(*cosine, 5);
    const std::vector<double> expectedSine{1, 0, -1, 0, 1};
    const std::vector<double> expectedCosine{0, -1, 0, 1, 0};
    const auto sines = sine->Samples();
    const auto cosines = cosine->Samples();
    for (std::size_t i = 0; i < 5; ++i) {
        // A tolerance is used here because the radian value of 180 and 360 degrees is not exactly
        // a multiple of pi, so sin(180°) and cos(90°) come out as tiny non-zero values rather than
        // 0.
        EXPECT_NEAR(sines[i].Value<double>(0), expectedSine[i], 1e-15) << "step " << i;
        EXPECT_NEAR(cosines[i].Value<double>(0), expectedCosine[i], 1e-15) << "step " << i;
    }
}

// The increment is written before any gain. In threaded mode the step waits, and the one output
// appears only after the gain arrives. It then carries gain 2 on the 90 degree angle.
TEST_F(SineCosineDiagram, ThreadedStepWaitsForTheFirstGain) {
    Build(0, 0);
    engine.Start();
    Play({Increment(90, 1)});
    EXPECT_EQ(sine->Count(), 0u) << "no gain has arrived yet";
    Play({Gain(2)});
    Expect(*sine, 1);
    EXPECT_EQ(sine->Samples()[0].Value<double>(0), 2.0);
}

// Sequentially, the same order makes the component read the gain input with no element there. The
// item access fails, the generator ends in error and neither output is written.
TEST_F(SineCosineDiagram, SequentialStepWithoutAGainFailsTheItemAccess) {
    Build(0, 0, false);
    engine.Start();
    Play({Increment(90, 1)});
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"generator"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, "[ioElt == NULL]"));
    EXPECT_EQ(sine->Count(), 0u);
    EXPECT_EQ(cosine->Count(), 0u);
}

// Before the restart the angle reaches 30 + 60 + 60 = 150. Afterwards it starts again from 30, so
// one increment of 60 gives 90. The gain is written again after the restart before the increment.
TEST_F(SineCosineDiagram, RestartBeginsAgainFromTheInitialAngle) {
    Build(30, 0);
    engine.Start();
    Play({Gain(1), Increment(60, 1), Increment(60, 2)});
    Expect(*sine, 2);
    engine.Stop();
    sine->Clear();
    engine.Start();
    Play({Gain(1), Increment(60, 3)});
    Expect(*sine, 1);
    EXPECT_EQ(sine->Samples()[0].Value<double>(0), std::sin(90 * RadiansPerDegree));
}

}  // namespace
