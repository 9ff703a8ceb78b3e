// UnitDelay: delays a stream of Float64 vectors by "delay_length" elements. Until the delay has
// filled, each output is a vector of zeros; outputs are stamped with microseconds since Birth.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "DODOClock.h"
#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOModuleRegistry.h"
#include "MemoryBudget.h"

// Keeps the last N input vectors in a ring. Each step outputs the vector stored N steps earlier,
// or zeros during the first N steps, then stores the current vector.
class UnitDelay : public DODOComponent {
    DODO_DECLARE_COMPONENT(UnitDelay)

    ~UnitDelay() override {}

    void Core() override;
    void Birth() override;
    void Death() override;

private:
    std::int32_t m_delayLength;           // N
    std::unique_ptr<double[]> m_ring;     // N slots of K doubles, allocated by the run's first step
    std::uint32_t m_capacity;             // K: capacity of the run's first input element
    // m_writeSlot and m_readSlot both start at slot 0: once the ring is full, slot 0 holds the
    // oldest vector.
    std::uint32_t m_writeSlot;
    std::uint32_t m_readSlot;
    // The number of steps stored so far, up to N. While it is below N, a step outputs zeros and
    // fills the next slot.
    std::uint32_t m_fillCount;
    std::uint64_t m_birthTime;            // monotonic microseconds
    bool m_firstStep;
};

DODOInputDefinition UnitDelay::inputsDefinition[] = {
    {"input", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition UnitDelay::outputsDefinition[2];
DODOPropertyDefinition UnitDelay::propertiesDefinition[2];
DODOActionDefinition UnitDelay::actionsDefinition[1];

DODOComponentDefinition UnitDelay::s_componentDefinition = {
    "UnitDelay", "1.0", &UnitDelay::Instantiate, nullptr, nullptr, 0,
    -1, inputsDefinition, -1, outputsDefinition, -1, propertiesDefinition, -1, actionsDefinition,
    128, 1, true};

namespace {
const bool tablesFilled = [] {
    DODO::FillOutputRow(UnitDelay::outputsDefinition[0], "output", DODO::TypeFloat64, 0);
    DODO::FillPropertyRow(UnitDelay::propertiesDefinition[0], "delay_length", DODOPropertyValue::Integer(1));
    return true;
}();
}  // namespace

DODO_REGISTER_COMPONENT(UnitDelay, "UnitDelay", "1.0")

namespace {
// The slot after `slot` in a ring of `slots` (no division: this runs for every sample).
std::uint32_t NextSlot(std::uint32_t slot, std::uint32_t slots) { return slot + 1 == slots ? 0 : slot + 1; }
}  // namespace

// Resets the ring positions and the first-step flag, so each run refills the delay from zeros and
// sizes its storage again.
void UnitDelay::Birth() {
    const long delay = GetPropertyValue<long>("delay_length");
    // delay_length is read as a long, so values beyond the 32-bit range are refused here rather
    // than truncated.
    if (delay < 1 || delay > std::numeric_limits<std::int32_t>::max())
        Error("delay_length must lie between 1 and 2147483647 (it is " + std::to_string(delay) + ")");
    m_delayLength = static_cast<std::int32_t>(delay);
    m_writeSlot = 0;
    m_readSlot = 0;
    m_fillCount = 0;
    m_birthTime = static_cast<std::uint64_t>(DODO::MonotonicMicroseconds());
    m_firstStep = true;
}

void UnitDelay::Core() {
    DODO::InputGuard<double> input(this, Input("input"));
    const std::uint32_t n = static_cast<std::uint32_t>(input->VectorSize());
    // Later vectors are checked against K, the size the output buffer and the ring were allocated
    // for. The first step skips this check because K is not yet set.
    if (!m_firstStep && n > m_capacity)
        Error("an input vector of " + std::to_string(n) + " items exceeds the capacity of " +
              std::to_string(m_capacity) + " items of the run's first input element");
    // Refused before an output element is taken: nothing is published for the refused run.
    if (m_firstStep) {
        // The budget is checked for N × K doubles, the same product the allocation below uses.
        const auto capacity = static_cast<std::uint32_t>(input->BufferSize());
        if (const auto refusal = pellmora::MemoryRefusal("the delay storage of " + std::to_string(m_delayLength) +
                                                             " vectors of " + std::to_string(capacity) +
                                                             " doubles needs",
                                                         std::uint64_t{static_cast<std::uint32_t>(m_delayLength)} *
                                                             capacity,
                                                         sizeof(double)))
            Error(*refusal);
    }
    DODOOutput& output = Output("output");
    DODO::OutputGuard<double> out(this, output, false);

    // K is read from the first input element's buffer size, so the output buffer and the ring are
    // sized here rather than in Birth.
    if (m_firstStep) {
        m_capacity = static_cast<std::uint32_t>(input->BufferSize());
        const std::uint64_t items = std::uint64_t{static_cast<std::uint32_t>(m_delayLength)} * m_capacity;
        output.AllocOutputBuffer(static_cast<std::int32_t>(m_capacity), true);
        m_ring.reset(new (std::nothrow) double[items]());  // zeroed: a later, longer vector reads no stale memory
        if (!m_ring) Error("cannot allocate the delay storage of " + std::to_string(items) + " doubles");
        m_firstStep = false;
    }

    const double* in = DODO::GetIOElementPointer<double>(input.Element(), 0, true);
    double* result = DODO::GetIOElementPointer<double>(out.Element(), 0, true);

    const std::uint32_t delay = static_cast<std::uint32_t>(m_delayLength);
    const std::size_t bytes = std::size_t{n} * sizeof(double);
    // With a delay of 2, steps 1 and 2 output zeros and store into slots 0 and 1. Step 3 then
    // outputs slot 0 (input 1) and stores input 3 in that slot.
    if (m_fillCount < delay) {
        std::memset(result, 0, bytes);
        std::memcpy(m_ring.get() + std::uint64_t{n} * m_fillCount, in, bytes);
        ++m_fillCount;
    } else {
        // The read comes before the write because, once the ring is full, both indices always
        // point at the same slot, the one holding the oldest vector.
        std::memcpy(result, m_ring.get() + std::uint64_t{n} * m_readSlot, bytes);
        m_readSlot = NextSlot(m_readSlot, delay);
        std::memcpy(m_ring.get() + std::uint64_t{n} * m_writeSlot, in, bytes);
        m_writeSlot = NextSlot(m_writeSlot, delay);
    }

    // Subtracting the Birth time in unsigned arithmetic gives microseconds since Birth, which is
    // then converted to the signed timestamp.
    out->Timestamp() = static_cast<std::int64_t>(static_cast<std::uint64_t>(DODO::MonotonicMicroseconds()) - m_birthTime);
    // The output length always equals the input length, whether the output holds delayed data or
    // zeros.
    out->VectorSize() = static_cast<std::int32_t>(n);
}

// Frees the ring; the next run's first step allocates it again for that run's K.
void UnitDelay::Death() { m_ring.reset(); }
