#pragma once
// How the scanner component lays a revolution out on its outputs: the rotation that makes a
// scan start at its first non-negative angle, the even thinning of a scan longer than the
// outputs, and the unit conversions. Pure functions; any
// thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LaserScan.h"

// π of the radian-to-degree conversion. The Windows build of the package defines 3.1415926
// here (its degree values are larger by 3.141592653589793 / 3.1415926); Linux uses the double
// nearest to π.
#ifndef PELLMORA_DEGREE_CONVERSION_PI
#define PELLMORA_DEGREE_CONVERSION_PI 3.141592653589793
#endif

namespace pellmora::lidar {

constexpr double DegreeConversionPi = PELLMORA_DEGREE_CONVERSION_PI;

// Index of the first point, in vector order, whose angle is >= 0 (-0.0 counts, NaN does not);
// 0 when there is none.
std::size_t FirstNonNegativeAngle(const std::vector<LaserPoint>& points);

// Copies the angles (radians) and ranges (metres) of `points`, widened to double, into entries
// 0, 1, ... of `angles` and `distances`. With `rotate`, the scan is rotated (not sorted) to
// start at FirstNonNegativeAngle: points k..n-1, then 0..k-1. At most `capacity` entries are
// written: a longer scan is thinned evenly, entry j taking point floor(j * n / capacity) of that
// order, so that the entries still span the whole scan. Returns the number written.
std::size_t CopyScan(const std::vector<LaserPoint>& points, bool rotate, std::size_t capacity, double* angles,
                     double* distances);

// 180 × radians / π, multiplied first, then divided.
inline double RadiansToDegrees(double radians) { return 180.0 * radians / DegreeConversionPi; }

// round(1000 × metres), halves away from zero (0.0625 m → 63 mm). Values beyond the 32-bit
// range saturate and NaN gives 0, so that no input makes the conversion undefined.
std::int32_t MetresToMillimetres(double metres);

}  // namespace pellmora::lidar
