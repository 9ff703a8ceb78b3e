#pragma once
// Reading how a scan goes round from its angles.

#include <cstddef>
#include <vector>

namespace pellmora::test {

// Number of places where the angle falls by more than half a turn from one entry to the next
// (the angle correction moves points by a fraction of a degree, so small falls occur in a scene).
inline int Wraps(const std::vector<double>& angles, double halfTurn) {
    int wraps = 0;
    for (std::size_t j = 1; j < angles.size(); ++j) wraps += angles[j] < angles[j - 1] - halfTurn;
    return wraps;
}

}  // namespace pellmora::test
