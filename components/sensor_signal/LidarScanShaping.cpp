/*
 * Implements the header's scan rotation, thinning and millimetre conversion as stateless free
 * functions.
 */
#include "LidarScanShaping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellmora::lidar {

std::size_t FirstNonNegativeAngle(const std::vector<LaserPoint>& points) {
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].angle >= 0.0f) return i;
    return 0;
}

std::size_t CopyScan(const std::vector<LaserPoint>& points, bool rotate, std::size_t capacity, double* angles,
                     double* distances) {
    const std::size_t n = points.size();
    const std::size_t count = std::min(n, capacity);
    const std::size_t first = rotate ? FirstNonNegativeAngle(points) : 0;
    for (std::size_t entry = 0; entry < count; ++entry) {
        // Entry j takes the point j·n/count after the start, wrapping round: n = 10 with capacity
        // 4 gives offsets 0, 2, 5 and 7. With n ≤ capacity this is a plain rotation, and an empty
        // scan gives count 0, so the division never runs.
        const std::size_t source = (first + entry * n / count) % n;
        angles[entry] = points[source].angle;
        distances[entry] = points[source].range;
    }
    return count;
}

std::int32_t MetresToMillimetres(double metres) {
    const double millimetres = std::round(1000.0 * metres);
    // std::clamp would pass NaN through, and casting NaN to int32 is undefined.
    if (std::isnan(millimetres)) return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(millimetres, lowest, highest));
}

}  // namespace pellmora::lidar
