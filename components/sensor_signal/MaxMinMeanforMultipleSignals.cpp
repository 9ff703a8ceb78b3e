// MaxMinMeanforMultipleSignals: "n_input_signal" Float64 inputs "input_signal1", "input_signal2",
// ...; each step reads one element from every input in creation order and writes the maximum,
// minimum or mean ("mode") of their first items, stamped with the first input's timestamp.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOModuleRegistry.h"
#include "MemoryBudget.h"
#include "Reduction.h"

class MaxMinMeanforMultipleSignals : public DODOComponent {
    DODO_DECLARE_COMPONENT(MaxMinMeanforMultipleSignals)

    ~MaxMinMeanforMultipleSignals() override {}

    void Dynamic() override;
    void Core() override;
    void Birth() override;
    void Death() override;

private:
    pellmora::ReductionMode m_mode;
    std::int32_t m_signalCount;  // n; -1 while the last Dynamic refused "n_input_signal"
};

// "input" is the prototype of every input_signal<i>; none exists before Dynamic.
DODOInputDefinition MaxMinMeanforMultipleSignals::inputsDefinition[] = {
    {"input", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition MaxMinMeanforMultipleSignals::outputsDefinition[2];
DODOPropertyDefinition MaxMinMeanforMultipleSignals::propertiesDefinition[3];
DODOActionDefinition MaxMinMeanforMultipleSignals::actionsDefinition[1];

DODOComponentDefinition MaxMinMeanforMultipleSignals::s_componentDefinition = {
    "MaxMinMeanforMultipleSignals", "1.0", &MaxMinMeanforMultipleSignals::Instantiate, nullptr, nullptr, 0,
    0, inputsDefinition, -1, outputsDefinition, -1, propertiesDefinition, -1, actionsDefinition,
    128, 1, true};

namespace {
const bool tablesFilled = [] {
    DODO::FillOutputRow(MaxMinMeanforMultipleSignals::outputsDefinition[0], "output", DODO::TypeFloat64, 1);
    DODO::FillPropertyRow(MaxMinMeanforMultipleSignals::propertiesDefinition[0], "n_input_signal",
                          DODOPropertyValue::Integer(1));
    DODO::FillPropertyRow(MaxMinMeanforMultipleSignals::propertiesDefinition[1], "mode",
                          DODOPropertyValue::Enum(pellmora::ReductionModeChoices, 0));
    return true;
}();

// Why "n_input_signal" cannot be used: out of range, or more inputs than memory holds (each
// takes at least the size of the host's input object).
std::optional<std::string> CountRefusal(long count) {
    if (count < 0 || count > std::numeric_limits<std::int32_t>::max())
        return "n_input_signal must lie between 0 and " + std::to_string(std::numeric_limits<std::int32_t>::max()) +
               " (it is " + std::to_string(count) + ")";
    return pellmora::MemoryRefusal(std::to_string(count) + " inputs need at least", static_cast<std::uint64_t>(count),
                                   sizeof(DODOInput));
}
}  // namespace

DODO_REGISTER_COMPONENT(MaxMinMeanforMultipleSignals, "MaxMinMeanforMultipleSignals", "1.0")

// Declares input_signal1 ... input_signal<n> in this order, so that creation index i - 1 is
// input_signal<i>; the host keeps those declared again and removes the others. A refused count
// leaves the inputs as they were, creates none, and keeps the component from starting.
void MaxMinMeanforMultipleSignals::Dynamic() {
    const long count = GetPropertyValue<long>("n_input_signal");
    if (const std::optional<std::string> refusal = CountRefusal(count)) {
        m_signalCount = -1;
        Error(*refusal);
    }
    m_signalCount = static_cast<std::int32_t>(count);
    for (std::int32_t i = 1; i <= m_signalCount; ++i)
        NewInput("input", ("input_signal" + std::to_string(i)).c_str());
}

void MaxMinMeanforMultipleSignals::Birth() {
    if (m_signalCount < 0) Error(CountRefusal(GetPropertyValue<long>("n_input_signal")).value_or(""));
    m_mode = static_cast<pellmora::ReductionMode>(GetPropertyValue<DODOEnumStruct>("mode").index);
}

// The first input's element and the output element stay held while the other inputs are read,
// one after the other, each released before the next.
void MaxMinMeanforMultipleSignals::Core() {
    DODO::InputGuard<double> first(this, Input(0));
    DODO::OutputGuard<double> output(this, Output("output"), false);
    pellmora::Reduction reduction(m_mode, *first.Item(0));
    const auto count = static_cast<std::uint32_t>(m_signalCount);
    for (std::uint32_t i = 1; i < count; ++i) {
        DODO::InputGuard<double> input(this, Input(static_cast<int>(i)));
        reduction.Take(*input.Item(0));
    }
    *output.Item(0) = reduction.Result();
    output->Timestamp() = first->Timestamp();
    output->VectorSize() = 1;
}

void MaxMinMeanforMultipleSignals::Death() {}
