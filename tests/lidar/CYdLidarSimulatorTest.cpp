// CYdLidar against a simulated X2 on a pseudo-terminal, at the real data rate: the driver reads
// a real tty, so these tests take a few seconds each.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "CYdLidar.h"
#include "x2sim/PseudoTerminal.h"
#include "x2sim/X2Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.141592653589793;

using x2sim::spiral;

double deviceDegrees(float outputRadians) { return x2sim::deviceBearingDegrees(outputRadians); }

// Configures `lidar` as the scanner component does (fixed resolution as given).
void configure(CYdLidar& lidar, const std::string& port, bool fixedResolution, int attempts = 4) {
  lidar.setlidaropt(0, port.c_str(), static_cast<int>(port.size()));
  lidar.setlidaropt(1, "", 0);
  const int integers[][2] = {{10, 115200}, {11, 1}, {12, 0}, {13, 5}, {14, attempts}, {15, 10}};
  for (const auto& option : integers) lidar.setlidaropt(option[0], &option[1], 4);
  const bool switches[][2] = {{true, fixedResolution}, {true, false}, {true, false}, {true, true},
                              {true, true}, {true, false}, {true, true}, {true, false}};
  for (int code = 30; code <= 37; ++code) lidar.setlidaropt(code, &switches[code - 30][1], 1);
  const float maxAngle = 180, minAngle = -180, maxRange = 64, minRange = 0.05f;
  lidar.setlidaropt(22, &maxAngle, 4);
  lidar.setlidaropt(23, &minAngle, 4);
  lidar.setlidaropt(20, &maxRange, 4);
  lidar.setlidaropt(21, &minRange, 4);
  lidar.enableGlassNoise(false);
  lidar.enableSunNoise(false);
  lidar.setBottomPriority(true);
  lidar.setDebugOutput(false);
}

x2sim::X2SimulatorConfig steady(double frequency) {
  x2sim::X2SimulatorConfig config;
  config.scanFrequency = frequency;
  config.frequencyJitter = 0;
  return config;
}

void startOrFail(x2sim::X2Simulator& simulator) {
  std::string error;
  ASSERT_TRUE(simulator.start(error)) << error;
}

// Columns: scan frequency (Hz), points per revolution (3000 samples/s ÷ frequency).
TEST(CYdLidarSimulator, DeliversEveryPointOfEachRevolution) {
  const struct {
    double frequency;
    std::size_t points;
  } cases[] = {{5, 600}, {6, 500}, {8, 375}};
  for (const auto& c : cases) {
    x2sim::X2Simulator simulator(steady(c.frequency), x2sim::rectangularRoom(4000, 3000));
    startOrFail(simulator);
    CYdLidar lidar;
    configure(lidar, simulator.path(), false);
    ASSERT_TRUE(lidar.initialize()) << lidar.DescribeError();
    ASSERT_TRUE(lidar.turnOn()) << lidar.DescribeError();
    for (int revolution = 0; revolution < 3; ++revolution) {
      LaserScan scan;
      ASSERT_TRUE(lidar.doProcessSimple(scan)) << lidar.DescribeError();
      EXPECT_EQ(scan.points.size(), c.points) << c.frequency << " Hz";
    }
  }
}

// Every point with a return must lie on the spiral: its angle within the protocol's resolution
// (1/64° per angle word) of the bearing its range encodes (0.25 mm ↔ 0.05°); tolerance 0.05°.
TEST(CYdLidarSimulator, KnownSceneWithinTheProtocolResolution) {
  x2sim::X2SimulatorConfig config;  // 6 ± 0.5 Hz, packets of 30–40 samples
  x2sim::X2Simulator simulator(config, spiral);
  startOrFail(simulator);
  CYdLidar lidar;
  configure(lidar, simulator.path(), false);
  ASSERT_TRUE(lidar.initialize()) << lidar.DescribeError();
  ASSERT_TRUE(lidar.turnOn()) << lidar.DescribeError();
  for (int revolution = 0; revolution < 3; ++revolution) {
    LaserScan scan;
    ASSERT_TRUE(lidar.doProcessSimple(scan));
    ASSERT_GT(scan.points.size(), 400u);
    std::size_t noReturn = 0;
    for (const LaserPoint& point : scan.points) {
      ASSERT_GT(point.angle, -kPi - 1e-6);
      ASSERT_LE(point.angle, kPi + 1e-6);
      const double angle = deviceDegrees(point.angle);
      if (point.range == 0) {
        ++noReturn;
        EXPECT_TRUE(angle > 88 && angle < 110) << "no return at " << angle << "°";
        continue;
      }
      const double bearing = (point.range * 1000.0 - 1000) / 5;
      if (bearing < 0.5 || bearing > 359.5) continue;  // the spiral's step at 0°
      EXPECT_NEAR(angle, bearing, 0.05) << "range " << point.range << " m";
    }
    EXPECT_GE(noReturn, 10u);  // the 10° gap at ~0.72° per point
  }
}

TEST(CYdLidarSimulator, FixedResolutionGivesTheSameGridEveryRevolution) {
  x2sim::X2SimulatorConfig config;  // the rate jitters, so raw counts vary
  config.frequencyJitter = 0.8;
  x2sim::X2Simulator simulator(config, spiral);
  startOrFail(simulator);
  CYdLidar lidar;
  configure(lidar, simulator.path(), true);
  ASSERT_TRUE(lidar.initialize()) << lidar.DescribeError();
  ASSERT_TRUE(lidar.turnOn()) << lidar.DescribeError();
  std::size_t gridSize = 0;
  for (int revolution = 0; revolution < 5; ++revolution) {
    LaserScan scan;
    ASSERT_TRUE(lidar.doProcessSimple(scan));
    if (gridSize == 0) gridSize = scan.points.size();
    ASSERT_EQ(scan.points.size(), gridSize);
    ASSERT_EQ(gridSize % 10, 0u);
    ASSERT_NEAR(static_cast<double>(gridSize), 500, 80);
    const double step = 2 * kPi / static_cast<double>(gridSize);
    for (std::size_t k = 0; k < gridSize; ++k) {
      const LaserPoint& point = scan.points[k];
      EXPECT_NEAR(point.angle, -kPi + static_cast<double>(k + 1) * step, 1e-5) << "bin " << k;
      if (point.range == 0) continue;
      // The point moved by at most half a step onto the bin: 5 mm/° × (step/2 + 0.05°).
      const double expected = spiral(deviceDegrees(point.angle)) / 1000;
      const double tolerance = 0.005 * (step * 90 / kPi + 0.05) + 1e-4;
      const double angle = deviceDegrees(point.angle);
      if (angle < 3 || angle > 357 || (angle > 85 && angle < 105)) continue;
      EXPECT_NEAR(point.range, expected, tolerance) << "bin " << k << " at " << angle << "°";
    }
  }
}

TEST(CYdLidarSimulator, ReconnectsWhenThePortComesBack) {
  char directory[] = "/tmp/x2-reconnect-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string link = std::string(directory) + "/ttyX2";
  x2sim::X2Simulator simulator(steady(6), spiral, link);
  startOrFail(simulator);
  CYdLidar lidar;
  configure(lidar, link, false);
  ASSERT_TRUE(lidar.initialize()) << lidar.DescribeError();
  ASSERT_TRUE(lidar.turnOn()) << lidar.DescribeError();
  LaserScan scan;
  ASSERT_TRUE(lidar.doProcessSimple(scan));

  simulator.stop();  // unplugged: the port and its name disappear
  while (lidar.doProcessSimple(scan)) {
  }
  EXPECT_FALSE(lidar.doProcessSimple(scan));
  startOrFail(simulator);  // plugged in again under the same name

  bool recovered = false;
  for (int attempt = 0; attempt < 6 && !recovered; ++attempt) recovered = lidar.doProcessSimple(scan);
  EXPECT_TRUE(recovered);
  EXPECT_EQ(scan.points.size(), 500u);
  lidar.disconnecting();
  simulator.stop();
  rmdir(directory);
}

TEST(CYdLidarSimulator, TurnOffEndsAWaitForAScan) {
  x2sim::X2Simulator simulator(steady(6), spiral);
  startOrFail(simulator);
  CYdLidar lidar;
  configure(lidar, simulator.path(), false);
  // No reconnection: the freed pseudo-terminal name is soon given to another process's pair
  // (tests run in parallel), and reopening it would steal that test's data.
  const bool reconnect = false;
  lidar.setlidaropt(33, &reconnect, 1);
  ASSERT_TRUE(lidar.initialize()) << lidar.DescribeError();
  ASSERT_TRUE(lidar.turnOn()) << lidar.DescribeError();
  simulator.stop();  // no more revolutions: the next wait would run to its limit
  LaserScan scan;
  while (lidar.doProcessSimple(scan)) {
  }
  // Half the wait's limit on either side: for this thread to begin its wait before the turn-off,
  // and for the other one to turn off before the limit, which a wait left to run takes in full.
  std::thread stopper([&lidar] {
    std::this_thread::sleep_for(std::chrono::milliseconds(CYdLidar::kScanWaitMs / 2));
    lidar.turnOff();
  });
  const Clock::time_point begin = Clock::now();
  EXPECT_FALSE(lidar.doProcessSimple(scan));
  EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(CYdLidar::kScanWaitMs));
  EXPECT_EQ(std::string(lidar.DescribeError()), simulator.path() + ": scanning was turned off");
  stopper.join();
}

TEST(CYdLidarSimulator, SilentPortFailsTurnOnWithinItsAttempts) {
  x2sim::PseudoTerminal terminal;  // a port with nothing behind it
  std::string error;
  ASSERT_TRUE(terminal.open(error)) << error;
  CYdLidar lidar;
  configure(lidar, terminal.slavePath(), false, 2);  // attempts of 1 s and 2 s
  ASSERT_TRUE(lidar.initialize()) << lidar.DescribeError();
  const Clock::time_point begin = Clock::now();
  EXPECT_FALSE(lidar.turnOn());
  const auto elapsed = Clock::now() - begin;
  EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
  EXPECT_LT(elapsed, std::chrono::milliseconds(6000)) << "a third attempt (3 s) would end after 6 s";
  const std::string text = lidar.DescribeError();
  EXPECT_EQ(text, terminal.slavePath() + ": no scan data received (2 attempts, 3 s)");
}

TEST(CYdLidarSimulator, AStopCheckEndsTheTurnOnAttemptsOfASilentPort) {
  x2sim::PseudoTerminal terminal;
  std::string error;
  ASSERT_TRUE(terminal.open(error)) << error;
  CYdLidar lidar;
  configure(lidar, terminal.slavePath(), false);  // 4 attempts: 10 s
  const Clock::time_point begin = Clock::now();
  lidar.setStopCheck([begin] { return Clock::now() - begin > std::chrono::milliseconds(200); });
  ASSERT_TRUE(lidar.initialize()) << lidar.DescribeError();
  EXPECT_FALSE(lidar.turnOn());
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(3));
  EXPECT_EQ(std::string(lidar.DescribeError()), terminal.slavePath() + ": stopped while waiting for the first scan");
}

// A wait ended by turnOff() on another thread, and the caller going on to disconnect at once
// (as it would): both calls stop the acquisition thread at the same moment. Repeated, since
// the overlap lasts only while the acquisition thread winds down.
TEST(CYdLidarSimulator, TurnOffFromAnotherThreadMayOverlapTheCallersOwnTurnOff) {
  x2sim::X2Simulator simulator(steady(8), spiral);
  startOrFail(simulator);
  CYdLidar lidar;
  configure(lidar, simulator.path(), false);
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(lidar.initialize()) << lidar.DescribeError();
    ASSERT_TRUE(lidar.turnOn()) << lidar.DescribeError();
    LaserScan scan;
    std::thread stopper([&lidar] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      lidar.turnOff();
    });
    while (lidar.doProcessSimple(scan)) {
    }
    lidar.disconnecting();
    stopper.join();
  }
}

}  // namespace
