// The scanner component's scan layout: rotation to the first non-negative angle, the even
// thinning to the outputs' capacity, and the unit conversions, as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "LidarScanShaping.h"

namespace {

using pellmora::lidar::CopyScan;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Columns: scan angles (radians, SDK order), rotate, capacity, expected source index per entry.
// Each point's range is its index, so the distances show that they follow their points.
struct RotationCase {
    const char* name;
    std::vector<float> angles;
    bool rotate;
    std::size_t capacity;
    std::vector<std::size_t> order;
};

void PrintTo(const RotationCase& c, std::ostream* out) { *out << c.name; }

class ScanRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(ScanRotation, StartsAtTheFirstNonNegativeAngleKeepingTheDeliveredOrder) {
    const RotationCase& c = GetParam();
    std::vector<LaserPoint> points;
    for (std::size_t i = 0; i < c.angles.size(); ++i) points.push_back({c.angles[i], static_cast<float>(i), 0.0f});
    std::vector<double> angles(c.capacity, -99.0), distances(c.capacity, -99.0);

    ASSERT_EQ(CopyScan(points, c.rotate, c.capacity, angles.data(), distances.data()), c.order.size());
    for (std::size_t entry = 0; entry < c.order.size(); ++entry) {
        const float expected = c.angles[c.order[entry]];
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(angles[entry])) << "entry " << entry;
        } else {
            EXPECT_EQ(angles[entry], static_cast<double>(expected)) << "entry " << entry;
            EXPECT_EQ(std::signbit(angles[entry]), std::signbit(expected)) << "entry " << entry;
        }
        EXPECT_EQ(distances[entry], static_cast<double>(c.order[entry])) << "entry " << entry;
    }
    for (std::size_t entry = c.order.size(); entry < c.capacity; ++entry)
        EXPECT_EQ(angles[entry], -99.0) << "entry " << entry << " lies beyond the scan";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ScanRotation,
    ::testing::Values(
        RotationCase{"rotated", {-3.0f, -1.0f, 0.5f, 2.0f}, true, 8, {2, 3, 0, 1}},
        RotationCase{"already starting at a non-negative angle", {0.5f, -1.0f, 2.0f, -3.0f}, true, 8, {0, 1, 2, 3}},
        RotationCase{"all negative", {-3.0f, -2.0f, -1.0f}, true, 8, {0, 1, 2}},
        RotationCase{"minus zero counts as non-negative", {-1.0f, -0.0f, 1.0f}, true, 8, {1, 2, 0}},
        RotationCase{"NaN is not non-negative", {NaN, -1.0f, 0.5f}, true, 8, {2, 0, 1}},
        RotationCase{"not rotated", {-3.0f, -1.0f, 0.5f, 2.0f}, false, 8, {0, 1, 2, 3}},
        RotationCase{"empty", {}, true, 8, {}},
        // Thinned evenly: entry j takes point floor(j * n / capacity) of the rotated order.
        RotationCase{"thinned after the rotation", {-3.0f, -2.0f, -1.0f, 0.5f, 1.0f, 2.0f}, true, 3, {3, 5, 1}},
        RotationCase{"thinned without rotation", {-3.0f, -1.0f, 0.5f, 2.0f}, false, 2, {0, 2}},
        RotationCase{"thinned to one point", {-1.0f, 1.0f, 2.0f}, true, 1, {1}},
        RotationCase{"capacity zero", {1.0f}, true, 0, {}}));

// The π of the degree conversion: the Windows package divides by 3.1415926.
#ifdef _WIN32
constexpr double BuildPi = 3.1415926;
#else
constexpr double BuildPi = 3.141592653589793;
#endif

// Columns: radians, degrees (180 × radians / π of the build, product first).
TEST(RadiansToDegrees, MultipliesBy180ThenDividesByPi) {
    EXPECT_EQ(pellmora::lidar::DegreeConversionPi, BuildPi);
    const struct {
        double radians;
        double degrees;
    } cases[] = {{1.5, 180.0 * 1.5 / BuildPi},
                 {static_cast<double>(-2.5f), 180.0 * static_cast<double>(-2.5f) / BuildPi},
                 {BuildPi, 180.0},
                 {0.0, 0.0}};
    for (const auto& c : cases) EXPECT_EQ(pellmora::lidar::RadiansToDegrees(c.radians), c.degrees) << c.radians;
}

// Columns: metres, millimetres (round(1000 × metres), halves away from zero).
TEST(MetresToMillimetres, RoundsHalvesAwayFromZero) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    const struct {
        double metres;
        std::int32_t millimetres;
    } cases[] = {{0.0625, 63},
                 {-0.0625, -63},
                 {0.1875, 188},
                 {0.0, 0},
                 {64.0, 64000},
                 {static_cast<double>(0.05f), 50},
                 {static_cast<double>(1.23449f), 1234},
                 {1e10, highest},
                 {-1e10, lowest},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) EXPECT_EQ(pellmora::lidar::MetresToMillimetres(c.metres), c.millimetres) << c.metres;
}

}  // namespace
