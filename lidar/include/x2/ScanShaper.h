#pragma once
// Turns a revolution in the device frame into the points a caller receives: angle convention,
// range limits, angle window, ignored sectors and the optional fixed angular grid.
//
// Per point, in this order: device angle (degrees) → radians; reversion adds π; inversion maps
// θ → 2π − θ; the result is normalised into (−π, π]. A range (metres, compared as the float it
// is delivered as) outside [minRange, maxRange] (inclusive) becomes 0, and 0 stays 0. A point whose angle lies outside [minAngle, maxAngle]
// is left out. A point inside an ignored sector keeps its angle and gets range 0.
//
// Fixed resolution: the window (minAngle, maxAngle] is divided into `fixedPoints` equal bins,
// bin k carrying the angle minAngle + (k+1)·step, so a full circle yields angles in (−π, π].
// Each point with a non-zero range goes into the bin nearest its angle (a later point
// overwrites an earlier one); bins that receive no point carry range 0. The angle error is at
// most half a step.
//
// Pure functions; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "LaserScan.h"
#include "x2/X2Packet.h"

namespace x2 {

/// An angular interval whose points get range 0, degrees in the output frame, from ≤ to.
struct IgnoredSector {
  float from = 0;
  float to = 0;
};

struct ScanShape {
  bool reversion = false;
  bool inversion = false;
  float minAngle = -180.0f;  ///< degrees, output frame
  float maxAngle = 180.0f;   ///< degrees, output frame
  float minRange = 0.10f;    ///< metres
  float maxRange = 8.0f;     ///< metres
  std::vector<IgnoredSector> ignoredSectors;
  std::size_t fixedPoints = 0;  ///< bins of the fixed grid; 0 = no grid
};

/// Parses comma-separated angle pairs in degrees ("-10,10,170,180"); blanks are allowed around
/// numbers. The empty text gives no sectors. Empty result on an odd count, a non-number or a
/// pair with from > to.
std::optional<std::vector<IgnoredSector>> parseIgnoredSectors(const std::string& text);

/// Output angle in radians, (−π, π], of a device angle in degrees.
double outputAngleRadians(double deviceDegrees, bool reversion, bool inversion);

/// Most bins of a fixed grid: the scanner component's outputs hold 500 points, and a grid of
/// more bins would lose the end of every revolution there (a scanner below 6 Hz measures more
/// points per revolution; binning them onto 500 bins keeps the whole field of view).
constexpr std::size_t kMaxFixedGridSize = 500;

/// Grid size for a measured point count: rounded to the nearest 10, at least 10 and at most
/// kMaxFixedGridSize.
std::size_t fixedGridSize(std::size_t pointsPerRevolution);

/// Replaces `out` with the shaped points of `revolution`.
void shapeRevolution(const std::vector<DevicePoint>& revolution, const ScanShape& shape,
                     std::vector<LaserPoint>& out);

}  // namespace x2
