// YDLidarX2_Driver through the loaded package, against a simulated X2 on a pseudo-terminal at the
// real data rate (so each test takes a few seconds): revolutions, the known scene, rotation and
// units, start failures, reconnection and stopping.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PackageFixture.h"
#include "ScanAngles.h"
#include "TextSearch.h"
#include "x2sim/PseudoTerminal.h"
#include "x2sim/X2Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using dozeru::ProbeSample;
using pellmora::test::Wraps;
constexpr double Pi = 3.141592653589793;

// Standard error goes to a file of its own while this lives; what was written can be read meanwhile.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        std::fclose(m_file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Text() const {
        std::string text;
        char buffer[4096];
        for (ssize_t read; (read = pread(fileno(m_file), buffer, sizeof buffer, off_t(text.size()))) > 0;)
            text.append(buffer, std::size_t(read));
        return text;
    }
    // Waits until `fragment` was written `count` times, for at most `limit`; whether it was.
    bool WaitFor(const std::string& fragment, std::size_t count, std::chrono::milliseconds limit) const {
        const auto deadline = Clock::now() + limit;
        while (pellmora::test::Occurrences(Text(), fragment) < count) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    std::FILE* m_file = std::tmpfile();
    int m_saved = dup(STDERR_FILENO);
};

// The four outputs of one step.
struct Scan {
    ProbeSample count, angle, metres, millimetres;
    std::int32_t Points() const { return count.Value<std::int32_t>(0); }
};

class YDLidarX2Diagram : public pellmora::test::DiagramTest {
protected:
    ~YDLidarX2Diagram() override {
        engine.Stop();
        simulator.reset();  // removes its link, so that the folder is empty
        if (!linkDirectory.empty()) rmdir(linkDirectory.c_str());
    }

    // A simulated X2 turning at `frequency` Hz, without jitter, behind a link in a fresh folder.
    void StartSimulator(double frequency) {
        char directory[] = "/tmp/x2-component-XXXXXX";
        ASSERT_NE(mkdtemp(directory), nullptr);
        linkDirectory = directory;
        x2sim::X2SimulatorConfig config;
        config.scanFrequency = frequency;
        config.frequencyJitter = 0;
        simulator = std::make_unique<x2sim::X2Simulator>(config, x2sim::spiral, linkDirectory + "/ttyX2");
        std::string error;
        ASSERT_TRUE(simulator->start(error)) << error;
    }

    void Build(const std::string& port, const std::vector<std::pair<std::string, std::string>>& properties = {}) {
        lidar = &Add("YDLidarX2_Driver", "lidar");
        Set(*lidar, "DeviceName", port);
        for (const auto& [name, value] : properties) Set(*lidar, name, value);
        count = &Probe(*lidar, "angle_num");
        angle = &Probe(*lidar, "angle");
        metres = &Probe(*lidar, "distance_in_m");
        millimetres = &Probe(*lidar, "distance_in_mm");
    }

    // The first `n` steps published.
    std::vector<Scan> Scans(std::size_t n) {
        for (dozeru::HostProbe* probe : {count, angle, metres, millimetres}) {
            EXPECT_TRUE(probe->WaitForCount(n, Timeout)) << probe->Name() << ": " << probe->Count() << " of " << n;
            if (probe->Count() < n) return {};
        }
        std::vector<Scan> scans(n);
        for (std::size_t i = 0; i < n; ++i)
            scans[i] = {count->Samples()[i], angle->Samples()[i], metres->Samples()[i], millimetres->Samples()[i]};
        return scans;
    }

    std::size_t Steps() const { return count->Count(); }

    std::unique_ptr<x2sim::X2Simulator> simulator;
    std::string linkDirectory;
    DODOComponent* lidar = nullptr;
    dozeru::HostProbe* count = nullptr;
    dozeru::HostProbe* angle = nullptr;
    dozeru::HostProbe* metres = nullptr;
    dozeru::HostProbe* millimetres = nullptr;
};

// Columns: scan frequency (Hz), "FixedOutputSize", points per revolution on the outputs, whether
// the revolution (3000 samples/s ÷ frequency) is thinned to the outputs' 500 values. Every scan
// keeps its whole field of view: rotated to start at the first non-negative angle, it ends within
// a few points (3°) below 0.
struct RevolutionCase {
    double frequency;
    const char* fixedOutputSize;
    std::int32_t points;
    bool thinned;
};

void PrintTo(const RevolutionCase& c, std::ostream* out) {
    *out << c.frequency << " Hz, FixedOutputSize " << c.fixedOutputSize;
}

class YDLidarX2Revolutions : public YDLidarX2Diagram, public ::testing::WithParamInterface<RevolutionCase> {};

TEST_P(YDLidarX2Revolutions, PublishesEveryPointOfEachRevolutionOnAllFourOutputs) {
    const RevolutionCase& c = GetParam();
    StartSimulator(c.frequency);
    Build(simulator->path(), {{"FixedOutputSize", c.fixedOutputSize}});
    engine.Start();
    const std::vector<Scan> scans = Scans(4);
    ASSERT_EQ(scans.size(), 4u);
    EXPECT_TRUE(log.Contains(DODO::ReportInformation, "component lidar: laser turnOn is successful"));
    for (const Scan& scan : scans) {
        EXPECT_EQ(scan.count.vectorSize, 1);
        EXPECT_EQ(scan.Points(), c.points);
        for (const ProbeSample* array : {&scan.angle, &scan.metres, &scan.millimetres}) {
            EXPECT_EQ(array->vectorSize, c.points);
            EXPECT_EQ(array->bufferSize, 500);
        }
        const std::vector<double> angles = scan.angle.Values<double>();
        EXPECT_GE(angles.front(), 0.0);
        EXPECT_LT(angles.back(), 0.0);
        EXPECT_GT(angles.back(), -3 * Pi / 180) << "the end of the revolution is missing";
    }
    std::size_t warnings = 0;
    for (const std::string& text : log.Texts(DODO::ReportWarningLevel))
        warnings += text.find("points was thinned evenly to 500 points") != std::string::npos;
    EXPECT_EQ(warnings, c.thinned ? 1u : 0u) << "one warning per run";
}

INSTANTIATE_TEST_SUITE_P(Frequencies, YDLidarX2Revolutions,
                         ::testing::Values(RevolutionCase{6, "false", 500, false},
                                           RevolutionCase{6, "true", 500, false},
                                           RevolutionCase{8, "false", 375, false},
                                           RevolutionCase{5, "false", 500, true},
                                           RevolutionCase{5, "true", 500, false}));

// Columns: "AngleSort", "AngleUnit". Every point with a return must lie on the spiral: its angle
// within the protocol's resolution (1/64° per angle word) of the bearing its range encodes
// (0.25 mm ↔ 0.05°); tolerance 0.05°.
struct SceneCase {
    const char* angleSort;
    const char* angleUnit;
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << "AngleSort " << c.angleSort << ", " << c.angleUnit; }

class YDLidarX2Scene : public YDLidarX2Diagram, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(YDLidarX2Scene, AnglesAndRangesOfTheSceneInTheChosenOrderAndUnit) {
    const SceneCase& c = GetParam();
    const bool sorted = std::string(c.angleSort) == "true";
    const bool degrees = std::string(c.angleUnit) == "degree";
    StartSimulator(6);
    Build(simulator->path(), {{"FixedOutputSize", "false"}, {"AngleSort", c.angleSort}, {"AngleUnit", c.angleUnit}});
    engine.Start();
    const std::vector<Scan> scans = Scans(3);
    ASSERT_EQ(scans.size(), 3u);
    for (const Scan& scan : scans) {
        const std::vector<double> angles = scan.angle.Values<double>();
        const std::vector<double> ranges = scan.metres.Values<double>();
        const std::vector<std::int32_t> rangesInMm = scan.millimetres.Values<std::int32_t>();
        ASSERT_EQ(angles.size(), 500u);
        ASSERT_EQ(ranges.size(), 500u);
        ASSERT_EQ(rangesInMm.size(), 500u);

        // Measurement order, clockwise: the angle wraps once, from near +π to near −π. A revolution
        // starts at the X2's zero packet, at −11.4°; rotated, it starts at the first angle >= 0.
        EXPECT_EQ(Wraps(angles, degrees ? 180.0 : Pi), 1);
        EXPECT_EQ(angles.front() >= 0, sorted);
        EXPECT_LT(angles.back(), 0.0);

        std::size_t noReturn = 0;
        for (std::size_t j = 0; j < angles.size(); ++j) {
            // The driver's values are floats; degrees are 180 × the widened float / π.
            const float radians = static_cast<float>(degrees ? angles[j] * Pi / 180 : angles[j]);
            const double expectedAngle = degrees ? 180.0 * radians / Pi : radians;
            EXPECT_EQ(angles[j], expectedAngle) << "entry " << j;
            EXPECT_EQ(ranges[j], static_cast<double>(static_cast<float>(ranges[j]))) << "entry " << j;
            EXPECT_EQ(rangesInMm[j], static_cast<std::int32_t>(std::round(1000.0 * ranges[j]))) << "entry " << j;

            const double bearing = x2sim::deviceBearingDegrees(radians);
            if (ranges[j] == 0) {
                ++noReturn;
                EXPECT_TRUE(bearing > 88 && bearing < 110) << "no return at " << bearing << "°";
                continue;
            }
            const double encoded = (ranges[j] * 1000 - 1000) / 5;
            if (encoded < 0.5 || encoded > 359.5) continue;  // the spiral's step at 0°
            EXPECT_NEAR(bearing, encoded, 0.05) << "entry " << j << ", range " << ranges[j] << " m";
        }
        EXPECT_GE(noReturn, 10u);  // the 10° gap at 0.72° per point
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, YDLidarX2Scene,
                         ::testing::Values(SceneCase{"true", "radian"}, SceneCase{"false", "radian"},
                                           SceneCase{"true", "degree"}));

// Each step is stamped with the engine time at which it began to wait for its revolution: the
// four outputs share it, and most of a step's time lies between it and the publication.
TEST_F(YDLidarX2Diagram, StampsTheStepsOutputsWithTheTimeTheWaitBegan) {
    StartSimulator(6);
    Build(simulator->path());
    engine.Start();
    const std::vector<Scan> scans = Scans(6);
    ASSERT_EQ(scans.size(), 6u);
    std::int64_t waiting = 0, publishing = 0;
    for (std::size_t i = 1; i < scans.size(); ++i) {
        const Scan& scan = scans[i];
        EXPECT_EQ(scan.angle.timestamp, scan.count.timestamp);
        EXPECT_EQ(scan.metres.timestamp, scan.count.timestamp);
        EXPECT_EQ(scan.millimetres.timestamp, scan.count.timestamp);
        EXPECT_GE(scan.count.timestamp, scans[i - 1].count.timeOfIssue);
        waiting += scan.count.timeOfIssue - scan.count.timestamp;
        publishing += scan.count.timestamp - scans[i - 1].count.timeOfIssue;
    }
    // Taken after the wait, a stamp would leave nearly all of the step before it.
    EXPECT_GT(waiting, publishing) << "the time is taken before the wait, not after it";
}

// Fails the test unless `text` is the start failure for `port`, then one line per failed step.
void ExpectStartFailureThenFailedSteps(const std::string& text, const std::string& port) {
    std::istringstream lines(text);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "Fail to start " + port + ": cannot open the serial port (No such file or directory)");
    int failedSteps = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line, "Failed to get Lidar Data");
        ++failedSteps;
    }
    EXPECT_GE(failedSteps, 2);
}

TEST_F(YDLidarX2Diagram, APortThatDoesNotExistFailsToStartThenFailsEveryStepWithoutStopping) {
    const std::string port = "/tmp/x2-component-absent/ttyX2";
    Build(port);
    const StderrCapture printed;
    engine.Start();
    EXPECT_TRUE(printed.WaitFor("Failed to get Lidar Data\n", 2, Timeout)) << printed.Text();
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
    engine.Stop();
    ExpectStartFailureThenFailedSteps(printed.Text(), port);
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, "component lidar: Fail to start !!!"));
    EXPECT_EQ(log.Texts(DODO::ReportErrorLevel).size(), 1u);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
}

TEST_F(YDLidarX2Diagram, ReconnectsWhenTheScannerComesBack) {
    StartSimulator(6);
    Build(simulator->path());
    engine.Start();
    ASSERT_EQ(Scans(2).size(), 2u);

    const std::string port = simulator->path();
    // Why the scans stopped and that they came back, once each, however many steps failed.
    const std::string lost = "ydlidar: " + port + ": lost the port (the serial port hung up); reconnecting\n";
    const std::string back = "ydlidar: " + port + ": reconnected\n";
    const StderrCapture printed;
    simulator->stop();  // unplugged: the port and its name disappear
    // Away for two failed steps of a second each: the driver tries to reopen the port meanwhile.
    EXPECT_TRUE(printed.WaitFor("Failed to get Lidar Data\n", 2, Timeout)) << printed.Text();
    const std::size_t stepsWhileAway = Steps();
    std::string error;
    const bool restarted = simulator->start(error);  // plugged in again under the same name
    const std::vector<Scan> scans = restarted ? Scans(stepsWhileAway + 3) : std::vector<Scan>{};
    const std::string messages = printed.Text();
    ASSERT_TRUE(restarted) << error;

    EXPECT_EQ(pellmora::test::Occurrences(messages, lost), 1u) << messages;
    EXPECT_EQ(pellmora::test::Occurrences(messages, back), 1u) << messages;
    EXPECT_LT(messages.find(lost), messages.find(back)) << messages;
    ASSERT_EQ(scans.size(), stepsWhileAway + 3);
    EXPECT_EQ(scans.back().Points(), 500);
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
}

// A port that sends nothing holds Birth in the turn-on attempts (1 + 2 + 3 + 4 s); stopping the
// diagram ends them at once, without an error.
TEST_F(YDLidarX2Diagram, StopEndsTheTurnOnAttemptsOfASilentPort) {
    x2sim::PseudoTerminal terminal;
    std::string error;
    ASSERT_TRUE(terminal.open(error)) << error;
    Build(terminal.slavePath());
    engine.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const Clock::time_point begin = Clock::now();
    engine.Stop();
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(5));
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
    EXPECT_TRUE(log.Texts(DODO::ReportErrorLevel).empty());
    EXPECT_EQ(Steps(), 0u);
}

// Columns: whether the scanner keeps sending while the diagram stops. A step waits in the driver
// for at most a second; then it ends without writing, or its output throws the stop.
class YDLidarX2Stop : public YDLidarX2Diagram, public ::testing::WithParamInterface<bool> {};

TEST_P(YDLidarX2Stop, StopEndsTheWaitForAScanAndTheNextRunStartsAgain) {
    const bool sending = GetParam();
    StartSimulator(6);
    Build(simulator->path());
    engine.Start();
    ASSERT_EQ(Scans(2).size(), 2u);
    if (!sending) simulator->stop();
    testing::internal::CaptureStderr();  // failed steps of the silent scanner
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The step waits a second at most: the bound only catches a stop that hangs.
    const Clock::time_point begin = Clock::now();
    engine.Stop();
    EXPECT_LT(Clock::now() - begin, Timeout);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
    EXPECT_TRUE(log.Texts(DODO::ReportErrorLevel).empty());

    if (!sending) {
        std::string error;
        ASSERT_TRUE(simulator->start(error)) << error;
    }
    const std::size_t before = Steps();
    engine.Start();
    EXPECT_EQ(Scans(before + 2).size(), before + 2);
}

INSTANTIATE_TEST_SUITE_P(Scanner, YDLidarX2Stop, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Sending" : "Silent";
                         });

}  // namespace
