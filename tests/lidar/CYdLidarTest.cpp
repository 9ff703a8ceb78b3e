// The CYdLidar facade without a scanner: option codes and sizes, failures and their texts.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "CYdLidar.h"

namespace {

using Clock = std::chrono::steady_clock;

// Columns: code, size passed, expected result. The value buffer holds "COM1" / 115200 / 1.
TEST(CYdLidar, OptionCodesAndSizes) {
  // Rows probe each band the test expects: codes below 10 take text of any size, 10–15 and 20–24
  // take exactly 4 bytes, and 30–37 take exactly 1 byte; the neighbouring codes 2, 9, 16, 19, 25,
  // 29, 38 and 100 are refused.
  const struct {
    int code;
    int size;
    bool accepted;
  } cases[] = {
      {0, 4, true},   {0, 0, true},   {0, 100, true},  // text: any size
      {1, 0, true},                                    // empty ignored-sector list
      {2, 4, false},  {9, 4, false},  {-1, 4, false},  // unknown text codes
      {10, 4, true},  {11, 4, true},  {12, 4, true},  {13, 4, true},  {14, 4, true}, {15, 4, true},
      {10, 1, false}, {10, 2, false}, {10, 8, false}, {16, 4, false}, {19, 4, false},
      {20, 4, true},  {21, 4, true},  {22, 4, true},  {23, 4, true},  {24, 4, true},
      {20, 1, false}, {25, 4, false}, {29, 4, false},
      {30, 1, true},  {31, 1, true},  {32, 1, true},  {33, 1, true},  {34, 1, true},
      {35, 1, true},  {36, 1, true},  {37, 1, true},
      {30, 4, false}, {30, 0, false}, {38, 1, false}, {100, 1, false},
      {0, -1, false},
  };
  // One zeroed buffer serves every row. The union lets the same pointer be read as text, a 32-bit
  // integer or a bool, so each row's outcome depends only on the code and the size passed.
  union {
    char text[128];
    std::int32_t integer;
    bool flag;
  } value{};
  for (const auto& c : cases) {
    CYdLidar lidar;
    // Code 1 gets empty text to match its size-0 row; every other text code gets "COM1".
    if (c.code < 10) std::snprintf(value.text, sizeof value.text, "%s", c.code == 1 ? "" : "COM1");
    else if (c.code < 30) value.integer = 115200;
    else value.flag = true;
    // A fresh CYdLidar for each row, so an option accepted in one row cannot change the result of
    // a later row.
    EXPECT_EQ(lidar.setlidaropt(c.code, &value, c.size), c.accepted) << "code " << c.code << " size " << c.size;
  }
  CYdLidar lidar;
  // A null value with an integer size is refused, while a null value with size 0 on the sector
  // list is accepted. "1,2,3" is refused because three numbers cannot form from/to pairs.
  EXPECT_FALSE(lidar.setlidaropt(10, nullptr, 4));
  EXPECT_TRUE(lidar.setlidaropt(1, nullptr, 0));
  EXPECT_FALSE(lidar.setlidaropt(1, "1,2,3", 5));
}

// Columns: port, baud rate, text the error must contain (besides the port); the cause in
// brackets is the system's own text.
TEST(CYdLidar, InitializeFailuresNameThePortAndTheCause) {
  const struct {
    const char* port;
    int baud;
    const char* cause;
  } cases[] = {
#ifdef _WIN32
      {"COM199", 115200, "cannot open the serial port ("},
      {"NUL", 115200, "not a serial port ("},
      {"COM199", 0, "unsupported baud rate 0"},
#else
      {"/nonexistent/ttyX2", 115200, "cannot open the serial port (No such file or directory)"},
      {"/dev/null", 115200, "not a serial port"},
      {"/dev/null", 12345, "unsupported baud rate 12345"},
#endif
  };
  for (const auto& c : cases) {
    CYdLidar lidar;
    lidar.setlidaropt(0, c.port, static_cast<int>(std::string(c.port).size()));
    lidar.setlidaropt(10, &c.baud, 4);
    EXPECT_FALSE(lidar.initialize()) << c.port;
    const std::string error = lidar.DescribeError();
    // rfind with position 0 only matches at the start, so the port must open the text, e.g.
    // "/dev/null: unsupported baud rate 12345".
    EXPECT_EQ(error.rfind(std::string(c.port) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
  }
}

TEST(CYdLidar, InitializeRefusesMissingPortAndInvalidLimits) {
  CYdLidar noPort;
  // No code 0 was ever set, so initialize has no port to open.
  EXPECT_FALSE(noPort.initialize());
  EXPECT_STREQ(noPort.DescribeError(), "no serial port set");

  CYdLidar swappedAngles;
  swappedAngles.setlidaropt(0, "/dev/null", 9);
  // Minimum 90 above maximum −90 reverses the angle window; the port is set so that only the
  // window can be at fault.
  const float minAngle = 90, maxAngle = -90;
  swappedAngles.setlidaropt(23, &minAngle, 4);
  swappedAngles.setlidaropt(22, &maxAngle, 4);
  EXPECT_FALSE(swappedAngles.initialize());
  EXPECT_NE(std::string(swappedAngles.DescribeError()).find("invalid angle window"), std::string::npos);

  CYdLidar swappedRanges;
  swappedRanges.setlidaropt(0, "/dev/null", 9);
  // Minimum range 10 above maximum 1 reverses the range limits.
  const float minRange = 10, maxRange = 1;
  swappedRanges.setlidaropt(21, &minRange, 4);
  swappedRanges.setlidaropt(20, &maxRange, 4);
  EXPECT_FALSE(swappedRanges.initialize());
  EXPECT_NE(std::string(swappedRanges.DescribeError()).find("invalid range limits"), std::string::npos);
}

// The port cannot be opened, so turnOn fails with a "not open" text. doProcessSimple still waits
// the full kScanWaitMs before failing and clears the three placeholder points, and turnOff reports
// success even though scanning never started.
TEST(CYdLidar, NotScanningFailsAfterAPause) {
  CYdLidar lidar;
  lidar.setlidaropt(0, "/nonexistent/ttyX2", 18);
  EXPECT_FALSE(lidar.initialize());
  EXPECT_FALSE(lidar.turnOn());
  EXPECT_NE(std::string(lidar.DescribeError()).find("not open"), std::string::npos);
  LaserScan scan;
  scan.points.resize(3);
  const Clock::time_point begin = Clock::now();
  EXPECT_FALSE(lidar.doProcessSimple(scan));
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(CYdLidar::kScanWaitMs));
  EXPECT_TRUE(scan.points.empty());
  EXPECT_TRUE(lidar.turnOff());
  lidar.disconnecting();
}

}  // namespace
