// MaxMinMeanforArray: reduces the items of each Float64 vector element to their maximum,
// minimum or mean ("mode") and writes the result as one value stamped with the input element's
// timestamp. An element of vector size 0 holds no value and yields no output.
#include <cstdint>

#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOModuleRegistry.h"
#include "Reduction.h"

class MaxMinMeanforArray : public DODOComponent {
    DODO_DECLARE_COMPONENT(MaxMinMeanforArray)

    ~MaxMinMeanforArray() override {}

    void Core() override;
    void Birth() override;
    void Death() override;

private:
    pellmora::ReductionMode m_mode;
};

DODOInputDefinition MaxMinMeanforArray::inputsDefinition[] = {
    {"input", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition MaxMinMeanforArray::outputsDefinition[2];
DODOPropertyDefinition MaxMinMeanforArray::propertiesDefinition[2];
DODOActionDefinition MaxMinMeanforArray::actionsDefinition[1];

DODOComponentDefinition MaxMinMeanforArray::s_componentDefinition = {
    "MaxMinMeanforArray", "1.0", &MaxMinMeanforArray::Instantiate, nullptr, nullptr, 0,
    -1, inputsDefinition, -1, outputsDefinition, -1, propertiesDefinition, -1, actionsDefinition,
    128, 1, true};

namespace {
const bool tablesFilled = [] {
    DODO::FillOutputRow(MaxMinMeanforArray::outputsDefinition[0], "output", DODO::TypeFloat64, 1);
    DODO::FillPropertyRow(MaxMinMeanforArray::propertiesDefinition[0], "mode",
                          DODOPropertyValue::Enum(pellmora::ReductionModeChoices, 0));
    return true;
}();
}  // namespace

DODO_REGISTER_COMPONENT(MaxMinMeanforArray, "MaxMinMeanforArray", "1.0")

void MaxMinMeanforArray::Birth() {
    m_mode = static_cast<pellmora::ReductionMode>(GetPropertyValue<DODOEnumStruct>("mode").index);
}

void MaxMinMeanforArray::Core() {
    DODO::InputGuard<double> input(this, Input("input"));
    const auto count = static_cast<std::uint32_t>(input->VectorSize());
    if (count == 0) return;  // nothing to reduce: no value, and no mean of zero values
    DODO::OutputGuard<double> output(this, Output("output"), false);
    *output.Item(0) = pellmora::Reduce(m_mode, input.Item(0), count);
    output->Timestamp() = input->Timestamp();
    output->VectorSize() = 1;
}

void MaxMinMeanforArray::Death() {}
