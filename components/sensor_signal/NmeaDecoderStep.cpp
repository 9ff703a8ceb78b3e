/*
 * Builds the decoders' definition rows from a layout's output table. It also writes the outputs
 * that are published at once, one element each between StartWriting and StopWriting.
 */
#include "NmeaDecoderStep.h"

namespace pellmora::nmea {

void FillDecoderTables(const SentenceLayout& layout, DODOOutputDefinition* outputs, DODOPropertyDefinition* properties) {
    for (int i = 0; i < OutputCount; ++i) {
        const OutputRow& row = layout.outputs[i];
        // Each row's type follows IsFloat64 and its vector size follows ValueCount of the same
        // conversion, which WriteAtOnce also uses.
        DODO::FillOutputRow(outputs[i], row.name, IsFloat64(row.conversion) ? DODO::TypeFloat64 : DODO::TypeInteger32,
                            ValueCount(row.conversion));
    }
    DODO::FillPropertyRow(properties[0], "DebugOut", DODOPropertyValue::Boolean(false));
}

namespace detail {

void WriteAtOnce(DODOModule& component, DODOOutput& output, Conversion conversion, const OutputValue& value,
                 std::int64_t timestamp) {
    DODOIOElt* element = component.StartWriting(output);
    const int count = ValueCount(conversion);
    if (IsFloat64(conversion))
        element->Float64(0) = value.number;
    else
        for (int i = 0; i < count; ++i) element->Integer32(i) = value.codes[i];
    // Vector size and timestamp are set before StopWriting publishes the element.
    element->VectorSize() = count;
    element->Timestamp() = timestamp;
    component.StopWriting(element, false);
}

}  // namespace detail
}  // namespace pellmora::nmea
