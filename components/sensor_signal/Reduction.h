#pragma once
// Reduction of Float64 values to their maximum, minimum or mean, shared by the statistics
// components "MaxMinMeanforArray" and "MaxMinMeanforMultipleSignals".
//
// Values are taken one at a time, in the caller's order; the first one starts the result.
// - Maximum / minimum: a later value replaces the result only when strictly greater / smaller,
//   so among equal values (also -0.0 and +0.0) the earliest stays, a NaN taken later never
//   replaces the result, and a NaN taken first stays the result.
// - Mean: the values are summed in double precision, left to right from the first, and the sum
//   is divided by their number (also for one value); a NaN among them makes the mean NaN.
// No state beyond the object; safe to use from any thread that owns the object.

#include <cstddef>
#include <cstdint>

namespace pellmora {

// The index order of the choices of the components' "mode" enumeration.
enum class ReductionMode : std::uint8_t { Maximum = 0, Minimum = 1, Mean = 2 };
inline constexpr const char* ReductionModeChoices = "max|min|mean";

class Reduction {
public:
    Reduction(ReductionMode mode, double first) : m_mode(mode), m_value(first) {}

    void Take(double value) {
        switch (m_mode) {
            case ReductionMode::Maximum:
                if (value > m_value) m_value = value;
                break;
            case ReductionMode::Minimum:
                if (m_value > value) m_value = value;
                break;
            case ReductionMode::Mean:
                m_value += value;
                break;
        }
        ++m_count;
    }

    // The maximum, the minimum, or the sum divided by the number of values taken.
    double Result() const {
        return m_mode == ReductionMode::Mean ? m_value / static_cast<double>(m_count) : m_value;
    }

private:
    ReductionMode m_mode;
    double m_value;            // result so far, or the running sum for the mean
    std::uint64_t m_count = 1;  // values taken, the first included
};

// Reduces values[0], ..., values[count - 1] in index order. count must be at least 1.
inline double Reduce(ReductionMode mode, const double* values, std::size_t count) {
    Reduction reduction(mode, values[0]);
    for (std::size_t i = 1; i < count; ++i) reduction.Take(values[i]);
    return reduction.Result();
}

}  // namespace pellmora
