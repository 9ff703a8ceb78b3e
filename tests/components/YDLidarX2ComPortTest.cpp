// YDLidarX2_Driver in the Windows package, through a COM port: the test run maps the port named
// by PELLMORA_X2_COM_PORT to the Linux scanner simulator's pseudo-terminal (wine's dosdevices
// link). Checks the degree conversion of the Windows build and the start failure with Windows'
// own error text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PackageFixture.h"
#include "ScanAngles.h"

namespace {

// The π by which the Windows package divides: its degrees are larger than Linux's by
// 3.141592653589793 / 3.1415926.
constexpr double WindowsPi = 3.1415926;
constexpr double Pi = 3.141592653589793;

using Clock = std::chrono::steady_clock;

// tools/test_windows.sh turns the simulated scanner at exactly 6 Hz: at its 3000 samples per
// second every revolution has the same 500 points.
constexpr std::size_t RevolutionPoints = 500;
// Bounds a failing run only: a run ends at its first whole revolution, which comes within a
// second on an idle machine.
constexpr std::chrono::seconds WholeRevolutionTimeout{60};

// Whether a scan holds one whole revolution: all of its points, going round once (its angle
// falls from near +half a turn to near -half a turn once). Bytes lost on the way leave a
// revolution short; a lost zero packet joins two, which the driver thins to 500 points that go
// round twice.
bool IsWholeRevolution(const std::vector<double>& angles, double halfTurn) {
    return angles.size() == RevolutionPoints && pellmora::test::Wraps(angles, halfTurn) == 1;
}

std::chrono::milliseconds Remaining(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

std::string SimulatorPort() {
    const char* port = std::getenv("PELLMORA_X2_COM_PORT");
    return port != nullptr ? port : "";
}

class YDLidarX2ComPort : public pellmora::test::DiagramTest {
protected:
    void SetUp() override {
        port = SimulatorPort();
        if (port.empty()) GTEST_SKIP() << "PELLMORA_X2_COM_PORT names no simulated scanner";
    }

    // The "angle" output of the first whole revolution of a run with this unit; empty (and the
    // test failed) when none came. Each run is a diagram of its own, so that one driver at a time
    // reads the port: a driver of an earlier run in the same diagram would start again and read
    // beside it. Two readers of one pseudo-terminal share its bytes, and the one that finds them
    // taken reads nothing, which wine reports as a broken pipe.
    std::vector<double> Angles(const std::string& unit) {
        dozeru::Engine run;
        DODOComponentDefinition* model = pellmora::test::ThePackage().Find("YDLidarX2_Driver");
        if (model == nullptr) {
            ADD_FAILURE() << "the package has no YDLidarX2_Driver";
            return {};
        }
        DODOComponent& lidar = run.AddComponent(*model, "lidar_" + unit);
        EXPECT_TRUE(run.SetProperty(lidar, "DeviceName", port));
        EXPECT_TRUE(run.SetProperty(lidar, "AngleUnit", unit));
        dozeru::HostProbe& angle = run.AddProbe("angle", lidar.Output("angle"));
        const double halfTurn = unit == "degree" ? 180.0 : Pi;
        run.Start();
        const Clock::time_point deadline = Clock::now() + WholeRevolutionTimeout;
        std::vector<double> whole;
        for (std::size_t n = 1; whole.empty() && angle.WaitForCount(n, Remaining(deadline)); ++n) {
            std::vector<double> angles = angle.Samples()[n - 1].Values<double>();
            if (IsWholeRevolution(angles, halfTurn)) whole = std::move(angles);
        }
        run.Stop();
        EXPECT_FALSE(whole.empty()) << unit << ": no whole revolution among " << angle.Count() << " scans";
        return whole;
    }

    std::string port;
};

// The simulated scene has a fixed angular resolution, so every whole revolution has the same
// angles, whatever the runs lost before it: one run in radians and one in degrees give entry for
// entry the same point.
TEST_F(YDLidarX2ComPort, DegreesDivideByTheWindowsPi) {
    const std::vector<double> radians = Angles("radian");
    const std::vector<double> degrees = Angles("degree");
    ASSERT_FALSE(radians.empty());
    ASSERT_EQ(degrees.size(), radians.size());
    for (std::size_t j = 0; j < radians.size(); ++j) {
        ASSERT_EQ(degrees[j], 180.0 * radians[j] / WindowsPi) << "entry " << j;
        if (radians[j] != 0) {
            ASSERT_NE(degrees[j], 180.0 * radians[j] / Pi) << "entry " << j;
        }
    }
}

// Windows' own error text follows "cannot open the serial port". (A port that another program
// holds open fails the same way on Windows; wine does not keep serial ports exclusive.)
TEST_F(YDLidarX2ComPort, APortThatDoesNotExistFailsToStartWithTheSystemsText) {
    const std::string absent = "COM198";
    DODOComponent& lidar = Add("YDLidarX2_Driver", "lidar");
    Set(lidar, "DeviceName", absent);
    testing::internal::CaptureStderr();
    engine.Start();
    const std::string failure = "component lidar: Fail to start !!!";
    for (auto waited = std::chrono::milliseconds(0); waited < Timeout && !log.Contains(DODO::ReportErrorLevel, failure);
         waited += std::chrono::milliseconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel, failure));
    engine.Stop();
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string start = "Fail to start " + absent + ": cannot open the serial port (";
    ASSERT_EQ(printed.rfind(start, 0), 0u) << printed;
    EXPECT_NE(printed.find(")\n", start.size() + 1), std::string::npos) << "the system's text is missing: " << printed;
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
}

}  // namespace
