// Shaping a device-frame revolution into output points: angle convention, limits, sectors,
// fixed grid. Angles in radians with tolerance 1e-5 (the reference gives 5–6 decimals).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "x2/ScanShaper.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Columns: device angle (degrees), reversion, inversion, output (radians).
TEST(ScanShaper, AngleConvention) {
  const struct {
    double device;
    bool reversion, inversion;
    double output;
  } cases[] = {
      {10, false, false, 0.174533},  {10, false, true, -0.174533},
      {10, true, false, -2.967060},  {10, true, true, 2.967060},
      {358.5, false, false, -0.02618}, {358.5, false, true, 0.02618},
      {353.8058, false, false, -0.10811}, {353.4045, false, false, -0.11511},
      {353.4999, false, false, -0.11345}, {353.4999, false, true, 0.11345},
      {0, false, false, 0.0},        {180, false, false, kPi},
      {0, true, false, kPi},         {179.999, false, false, 3.141575},
      {180.001, false, false, -3.141575},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(x2::outputAngleRadians(c.device, c.reversion, c.inversion), c.output, 1e-5)
        << c.device << "° reversion " << c.reversion << " inversion " << c.inversion;
  }
  EXPECT_EQ(x2::outputAngleRadians(180, false, false), kPi);  // +π, not −π
}

TEST(ScanShaper, RangeLimitsAreInclusiveInFloat) {
  x2::ScanShape shape;
  shape.minRange = 0.05f;  // as a float 0.05000000074505806
  shape.maxRange = 64.0f;
  const std::vector<x2::DevicePoint> revolution = {
      {1, 49.75}, {2, 50.0}, {3, 62.5}, {4, 16383.75}, {5, 0.0}};
  std::vector<LaserPoint> out;
  x2::shapeRevolution(revolution, shape, out);
  ASSERT_EQ(out.size(), 5u);
  const float expected[] = {0.0f, 0.05f, 0.0625f, 16.38375f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i].range, expected[i]) << revolution[i].distance << " mm";
  shape.maxRange = 8.0f;
  x2::shapeRevolution(revolution, shape, out);
  EXPECT_EQ(out[3].range, 0.0f);
  EXPECT_EQ(out[0].intensity, 0.0f);
}

TEST(ScanShaper, AngleWindowLeavesOutAndSectorsZeroTheRange) {
  x2::ScanShape shape;
  shape.minAngle = -90;
  shape.maxAngle = 90;
  shape.ignoredSectors = {{-10, 10}};
  // Device angles 0, 5, 45, 180 (outside), 271 (= −89), 300 (= −60).
  const std::vector<x2::DevicePoint> revolution = {
      {0, 1000}, {5, 1000}, {45, 1000}, {180, 1000}, {271, 1000}, {300, 1000}};
  std::vector<LaserPoint> out;
  x2::shapeRevolution(revolution, shape, out);
  ASSERT_EQ(out.size(), 5u);
  const double angles[] = {0, 5, 45, -89, -60};
  const float ranges[] = {0, 0, 1, 1, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(out[i].angle, angles[i] * kPi / 180, 1e-6) << i;
    EXPECT_EQ(out[i].range, ranges[i]) << i;
  }
}

// Columns: text, parses?, number of sectors.
TEST(ScanShaper, IgnoredSectorText) {
  const struct {
    const char* text;
    bool valid;
    std::size_t sectors;
  } cases[] = {
      {"", true, 0},          {"  ", true, 0},          {"-10,10", true, 1},
      {" -10 , 10 ,170,180", true, 2}, {"5,5", true, 1}, {"1,2,3", false, 0},
      {"a,b", false, 0},      {"10,-10", false, 0},     {"1,2,", false, 0},
      {",1,2", false, 0},     {"1;2", false, 0},        {"1e40,2", false, 0},
      {"nan,2", false, 0},
  };
  for (const auto& c : cases) {
    const auto sectors = x2::parseIgnoredSectors(c.text);
    EXPECT_EQ(sectors.has_value(), c.valid) << '"' << c.text << '"';
    if (sectors) {
      EXPECT_EQ(sectors->size(), c.sectors) << '"' << c.text << '"';
    }
  }
  const auto two = x2::parseIgnoredSectors("-10.5,10,170,180");
  ASSERT_TRUE(two);
  EXPECT_EQ((*two)[0].from, -10.5f);
  EXPECT_EQ((*two)[1].to, 180.0f);
}

TEST(ScanShaper, FixedGridSize) {
  // A revolution above 500 points (a scanner below 6 Hz) still gets 500 bins: the scanner
  // component's outputs hold no more, and a larger grid loses the end of every revolution there.
  const std::size_t cases[][2] = {{0, 10},    {4, 10},    {494, 490}, {495, 500},
                                  {500, 500}, {505, 500}, {596, 500}, {100000, 500}};
  for (const auto& c : cases) EXPECT_EQ(x2::fixedGridSize(c[0]), c[1]) << c[0];
}

TEST(ScanShaper, FixedGridOverTheFullCircle) {
  x2::ScanShape shape;
  shape.fixedPoints = 4;  // bins at −90°, 0°, 90°, 180°
  const std::vector<x2::DevicePoint> revolution = {
      {1, 1000},    // → bin 0°
      {91, 2000},   // → bin 90°
      {200, 3000},  // = −160°: nearer 180° than −90° (wraps to the last bin)
      {240, 0},     // no return: fills nothing
      {2, 1500},    // later point overwrites bin 0°
  };
  std::vector<LaserPoint> out;
  x2::shapeRevolution(revolution, shape, out);
  ASSERT_EQ(out.size(), 4u);
  const double angles[] = {-kPi / 2, 0, kPi / 2, kPi};
  const float ranges[] = {0, 1.5f, 2, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(out[i].angle, angles[i], 1e-6) << "bin " << i;
    EXPECT_EQ(out[i].range, ranges[i]) << "bin " << i;
  }
  x2::shapeRevolution({}, shape, out);
  ASSERT_EQ(out.size(), 4u);  // an empty revolution still gives the full grid
  EXPECT_EQ(out[3].range, 0.0f);
}

TEST(ScanShaper, FixedGridOverAPartialWindow) {
  x2::ScanShape shape;
  shape.minAngle = 0;
  shape.maxAngle = 90;
  shape.fixedPoints = 3;  // bins at 30°, 60°, 90°
  const std::vector<x2::DevicePoint> revolution = {{1, 1000}, {59, 2000}, {89, 3000}, {100, 4000}};
  std::vector<LaserPoint> out;
  x2::shapeRevolution(revolution, shape, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].range, 1.0f);  // 1° clamps into the first bin, no wrap on a partial window
  EXPECT_EQ(out[1].range, 2.0f);
  EXPECT_EQ(out[2].range, 3.0f);  // 100° is outside the window
  EXPECT_NEAR(out[2].angle, kPi / 2, 1e-6);
}

}  // namespace
