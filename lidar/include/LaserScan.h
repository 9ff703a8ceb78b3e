#pragma once
// Scan records delivered by CYdLidar::doProcessSimple.

#include <vector>

/// One point of a scan.
struct LaserPoint {
  float angle;      ///< radians in (−π, π]; the device's clockwise angle unless reversion/inversion
  float range;      ///< metres; 0 = no return, out of range or in an ignored sector
  float intensity;  ///< always 0: the X2 measures no intensity
};

/// One revolution of the scanner.
struct LaserScan {
  std::vector<LaserPoint> points;  ///< in measurement order, or in grid order (fixed resolution)
};
