/*
 * Turns one revolution of device points into laser points. Each angle is rotated and mirrored into
 * (−π, π] and tested against the degree window, and a range outside the limits or inside an
 * ignored sector becomes 0. Without a fixed grid, the in-window points are kept in order. With
 * one, the window is cut into fixedPoints equal bins, and each point with a non-zero range
 * overwrites its nearest bin.
 */
#include "x2/ScanShaper.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace x2 {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 180.0 / kPi;

// Skips blanks, reads one number and the blanks after it; nullopt when there is none.
std::optional<float> readNumber(const char*& cursor) {
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(cursor, &end);
  // ERANGE and the finiteness test reject overflow as well as inf or nan text.
  if (end == cursor || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  cursor = end;
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  return value;
}

// A point kept by the angle window, before any grid.
struct ShapedPoint {
  bool inWindow;
  double angle;  // radians, (−π, π]
  float range;   // metres
};

ShapedPoint shapePoint(const DevicePoint& point, const ScanShape& shape) {
  ShapedPoint shaped{};
  shaped.angle = outputAngleRadians(point.angle, shape.reversion, shape.inversion);
  const double degrees = shaped.angle * kDegreesPerRadian;
  shaped.inWindow = degrees >= shape.minAngle && degrees <= shape.maxAngle;
  // Compared as delivered, in float, so that a limit given as a float keeps its own value.
  const float range = static_cast<float>(point.distance / 1000.0);
  const bool inRange = range >= shape.minRange && range <= shape.maxRange;
  shaped.range = inRange ? range : 0.0f;
  for (const IgnoredSector& sector : shape.ignoredSectors) {
    if (degrees >= sector.from && degrees <= sector.to) shaped.range = 0.0f;
  }
  return shaped;
}

void shapeOntoGrid(const std::vector<DevicePoint>& revolution, const ScanShape& shape,
                   std::vector<LaserPoint>& out) {
  const std::size_t bins = shape.fixedPoints;
  const double minAngle = shape.minAngle / kDegreesPerRadian;
  const double span = (shape.maxAngle - shape.minAngle) / kDegreesPerRadian;
  const bool fullCircle = shape.maxAngle - shape.minAngle >= 360.0f;
  const double step = span / static_cast<double>(bins);
  out.resize(bins);
  for (std::size_t k = 0; k < bins; ++k) {
    // Bin k sits at minAngle + (k+1)·step, so bin 0 lies one step past minAngle and the last bin
    // sits at maxAngle. For example, a −180..180 window with 360 bins runs from −179° to 180°.
    out[k] = LaserPoint{static_cast<float>(minAngle + static_cast<double>(k + 1) * step), 0, 0};
  }
  for (const DevicePoint& point : revolution) {
    const ShapedPoint shaped = shapePoint(point, shape);
    if (!shaped.inWindow || shaped.range == 0.0f) continue;
    // Picks the nearest bin angle: on that grid, a point at −179.4° gives lround(0.6) − 1 = 0.
    long bin = std::lround((shaped.angle - minAngle) / step) - 1;
    // Bin −1 lies at minAngle itself: on a full circle that is the last bin's direction.
    if (bin < 0) bin = fullCircle ? static_cast<long>(bins) - 1 : 0;
    if (bin >= static_cast<long>(bins)) bin = static_cast<long>(bins) - 1;
    out[static_cast<std::size_t>(bin)].range = shaped.range;
  }
}

}  // namespace

std::optional<std::vector<IgnoredSector>> parseIgnoredSectors(const std::string& text) {
  std::vector<IgnoredSector> sectors;
  const char* cursor = text.c_str();
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  if (*cursor == '\0') return sectors;
  while (true) {
    const std::optional<float> from = readNumber(cursor);
    if (!from || *cursor != ',') return std::nullopt;
    ++cursor;
    const std::optional<float> to = readNumber(cursor);
    // A pair whose from value exceeds its to value rejects the whole text.
    if (!to || *from > *to) return std::nullopt;
    sectors.push_back(IgnoredSector{*from, *to});
    // After a pair, only the end of the text or a comma is accepted, so "10,20,30,40" gives two
    // sectors.
    if (*cursor == '\0') return sectors;
    if (*cursor != ',') return std::nullopt;
    ++cursor;
  }
}

double outputAngleRadians(double deviceDegrees, bool reversion, bool inversion) {
  double angle = deviceDegrees / kDegreesPerRadian;
  if (reversion) angle += kPi;
  // Mirrors as 2π − angle before wrapping: 30° with inversion becomes 330°, then −30° after the
  // shift into (−π, π].
  if (inversion) angle = 2.0 * kPi - angle;
  angle = std::fmod(angle, 2.0 * kPi);
  if (angle < 0) angle += 2.0 * kPi;
  if (angle > kPi) angle -= 2.0 * kPi;
  return angle;
}

std::size_t fixedGridSize(std::size_t pointsPerRevolution) {
  // Rounds to the nearest ten after the cap, with 10 as the floor. For counts below the cap, 504
  // gives 500, 505 gives 510 and 3 gives 10.
  const std::size_t rounded = (std::min(pointsPerRevolution, kMaxFixedGridSize) + 5) / 10 * 10;
  return rounded < 10 ? 10 : rounded;
}

void shapeRevolution(const std::vector<DevicePoint>& revolution, const ScanShape& shape,
                     std::vector<LaserPoint>& out) {
  if (shape.fixedPoints > 0) {
    shapeOntoGrid(revolution, shape, out);
    return;
  }
  out.clear();
  for (const DevicePoint& point : revolution) {
    const ShapedPoint shaped = shapePoint(point, shape);
    if (!shaped.inWindow) continue;
    out.push_back(LaserPoint{static_cast<float>(shaped.angle), shaped.range, 0});
  }
}

}  // namespace x2
