// YDLidarX2_Driver: drives a YDLIDAR X2 laser scanner on a serial port ("DeviceName"). Birth
// configures and starts the scanner; every step waits for the next complete revolution and
// publishes it as the point count, the angles (radians or degrees), the ranges in metres and
// the ranges in whole millimetres, all stamped with the engine time at which the step began to
// wait. Scanner failures are written to standard error and never stop the component.
//
// A revolution of more than 500 points (the X2 below 6 Hz) is thinned evenly to 500 entries in
// output order, with one warning per run, so that it keeps its whole field of view; the fixed
// angular grid never has more than 500 bins. A diagram stopped while Birth waits for the
// scanner's first revolution ends that wait at once.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "CYdLidar.h"
#include "DODOClock.h"
#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOModuleRegistry.h"
#include "DODOReport.h"
#include "DozeruEngine.h"
#include "LaserScan.h"
#include "LidarScanShaping.h"
#include "x2/ScanShaper.h"
#include "ydlidar_os.h"

class DODO_YDLidarX2 : public DODOComponent {
    DODO_DECLARE_COMPONENT(DODO_YDLidarX2)

    ~DODO_YDLidarX2() override {}

    void Core() override;
    void Birth() override;
    void Death() override;

    static constexpr std::size_t MaxPoints = 500;  // values per element of the vector outputs

private:
    void ConfigureLaser(bool fixedResolution);

    CYdLidar laser;
    std::string port;             // "DeviceName"
    std::int32_t baudrate;        // bits per second
    bool isSingleChannel;
    bool angleSort;               // rotate each scan to start at its first non-negative angle
    bool angleInDegrees;          // "AngleUnit" is not "radian"
    double angles[MaxPoints];     // radians, in output order
    double distances[MaxPoints];  // metres, in output order
    bool longScanReported;        // the run's warning about a scan thinned to MaxPoints was given
};

DODOInputDefinition DODO_YDLidarX2::inputsDefinition[] = {
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition DODO_YDLidarX2::outputsDefinition[5];
DODOPropertyDefinition DODO_YDLidarX2::propertiesDefinition[5];
DODOActionDefinition DODO_YDLidarX2::actionsDefinition[1];

DODOComponentDefinition DODO_YDLidarX2::s_componentDefinition = {
    "YDLidarX2_Driver", "1.0", &DODO_YDLidarX2::Instantiate, nullptr, nullptr, 0,
    -1, inputsDefinition, -1, outputsDefinition, -1, propertiesDefinition, -1, actionsDefinition,
    128, 1, true};

namespace {
const bool tablesFilled = [] {
    DODOOutputDefinition* outputs = DODO_YDLidarX2::outputsDefinition;
    DODO::FillOutputRow(outputs[0], "angle_num", DODO::TypeInteger32, 1);
    DODO::FillOutputRow(outputs[1], "angle", DODO::TypeFloat64, DODO_YDLidarX2::MaxPoints);
    DODO::FillOutputRow(outputs[2], "distance_in_m", DODO::TypeFloat64, DODO_YDLidarX2::MaxPoints);
    DODO::FillOutputRow(outputs[3], "distance_in_mm", DODO::TypeInteger32, DODO_YDLidarX2::MaxPoints);
    DODOPropertyDefinition* rows = DODO_YDLidarX2::propertiesDefinition;
    DODO::FillPropertyRow(rows[0], "DeviceName", DODOPropertyValue::String("COM1"));
    DODO::FillPropertyRow(rows[1], "FixedOutputSize", DODOPropertyValue::Enum("true|false", 0));
    DODO::FillPropertyRow(rows[2], "AngleSort", DODOPropertyValue::Enum("true|false", 0));
    DODO::FillPropertyRow(rows[3], "AngleUnit", DODOPropertyValue::Enum("radian|degree", 0));
    return true;
}();

static_assert(sizeof(bool) == 1, "the driver's switch options take one byte");
static_assert(x2::kMaxFixedGridSize <= DODO_YDLidarX2::MaxPoints, "a fixed-grid scan fits the outputs");
}  // namespace

DODO_REGISTER_COMPONENT(DODO_YDLidarX2, "YDLidarX2_Driver", "1.0")

void DODO_YDLidarX2::Birth() {
    ydlidar::os_init();
    port = GetPropertyValue<DODOStackedString<40>>("DeviceName").str();
    const DODOStackedString<40> fixedOutputSize = GetPropertyValue<DODOStackedString<40>>("FixedOutputSize");
    const DODOStackedString<40> angleSortChoice = GetPropertyValue<DODOStackedString<40>>("AngleSort");
    const long angleUnit = GetPropertyValue<long>("AngleUnit");
    angleSort = angleSortChoice == "true";
    isSingleChannel = true;
    baudrate = 115200;
    angleInDegrees = angleUnit != 0;
    longScanReported = false;

    // After SIGINT or SIGTERM the scanner is left alone; every step then fails quietly.
    if (!ydlidar::os_isOk()) return;

    ConfigureLaser(fixedOutputSize == "true");
    // The turn-on attempts take seconds with a silent port; a stop of the diagram ends them.
    laser.setStopCheck([this] { return GetEngine().Stopping().load(std::memory_order_acquire); });
    if (laser.initialize()) {
        if (laser.turnOn()) Report("laser turnOn is successful", DODO::ReportInformation);
    } else {
        std::fprintf(stderr, "Fail to start %s\n", laser.DescribeError());
        std::fflush(stderr);
        Report("Fail to start !!!", DODO::ReportErrorLevel);
    }
}

void DODO_YDLidarX2::ConfigureLaser(bool fixedResolution) {
    const auto setInteger = [this](int code, std::int32_t value) { laser.setlidaropt(code, &value, sizeof value); };
    const auto setSwitch = [this](int code, bool value) { laser.setlidaropt(code, &value, sizeof value); };
    const auto setReal = [this](int code, float value) { laser.setlidaropt(code, &value, sizeof value); };

    laser.setlidaropt(kLidarSerialPort, port.c_str(), static_cast<int>(port.size()));
    laser.setlidaropt(kLidarIgnoredSectors, "", 0);
    setInteger(kLidarBaudRate, baudrate);
    setInteger(kLidarType, 1);
    setInteger(kLidarDeviceType, 0);  // serial connection
    setInteger(kLidarSampleRate, 5);
    setInteger(kLidarAbnormalCheckCount, 4);
    setInteger(kLidarIntensityBits, 10);
    setSwitch(kLidarFixedResolution, fixedResolution);
    setSwitch(kLidarReversion, false);
    setSwitch(kLidarInversion, false);
    setSwitch(kLidarAutoReconnect, true);
    setSwitch(kLidarSingleChannel, isSingleChannel);
    setSwitch(kLidarIntensity, false);
    setSwitch(kLidarMotorDtr, true);
    setSwitch(kLidarHeartbeat, false);
    setReal(kLidarMaxAngle, 180.0f);
    setReal(kLidarMinAngle, -180.0f);
    setReal(kLidarMaxRange, 64.0f);
    setReal(kLidarMinRange, 0.05f);

    laser.enableGlassNoise(false);
    laser.enableSunNoise(false);
    laser.setBottomPriority(true);
    laser.setDebugOutput(false);
}

void DODO_YDLidarX2::Core() {
    // Taken before the wait: every output of the step carries the time the wait began.
    const std::int64_t t = DODO::CurrentTime(true, true);
    LaserScan scan;
    if (!laser.doProcessSimple(scan)) {
        std::fputs("Failed to get Lidar Data\n", stderr);
        std::fflush(stderr);
        return;
    }

    // Released in reverse order, so a reader of "angle_num" finds the arrays of its scan published.
    DODO::OutputGuard<int> angleNum(this, Output("angle_num"), false);
    DODO::OutputGuard<double> angle(this, Output("angle"), false);
    DODO::OutputGuard<double> distanceInM(this, Output("distance_in_m"), false);
    DODO::OutputGuard<int> distanceInMm(this, Output("distance_in_mm"), false);

    const std::size_t n = pellmora::lidar::CopyScan(scan.points, angleSort, MaxPoints, angles, distances);
    if (n < scan.points.size() && !longScanReported) {
        Report("a scan of " + std::to_string(scan.points.size()) + " points was thinned evenly to " +
                   std::to_string(MaxPoints) + " points; later scans of this run are thinned without a warning",
               DODO::ReportWarningLevel);
        longScanReported = true;
    }

    for (std::size_t j = 0; j < n; ++j) {
        *angle.Item(j) = angleInDegrees ? pellmora::lidar::RadiansToDegrees(angles[j]) : angles[j];
        *distanceInM.Item(j) = distances[j];
        *distanceInMm.Item(j) = pellmora::lidar::MetresToMillimetres(distances[j]);
    }

    const std::int32_t count = static_cast<std::int32_t>(n);
    angle->VectorSize() = count;
    angle->Timestamp() = t;
    distanceInM->VectorSize() = count;
    distanceInM->Timestamp() = t;
    distanceInMm->VectorSize() = count;
    distanceInMm->Timestamp() = t;
    *angleNum.Item(0) = count;
    angleNum->VectorSize() = 1;
    angleNum->Timestamp() = t;
}

void DODO_YDLidarX2::Death() {
    laser.turnOff();
    laser.disconnecting();
}
