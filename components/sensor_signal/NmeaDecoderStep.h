#pragma once
// The host side shared by the NMEA decoders: their definition rows, built from a sentence
// layout, and one decoding step of Core. Runs on the component's own thread.
//
// A step reads one ASCII text element of "NMEA_text", decodes the first sentence of the
// layout's tag and, when it is accepted, writes every output once, stamped with the element's
// timestamp (microseconds). Position outputs (degree-minute rows) are held through output
// guards until the step ends and published then, in reverse row order; every other output is
// published as soon as it is filled. Rejected or tagless samples produce nothing.

#include <algorithm>
#include <cstdint>
#include <string>

#include "DODOComponent.h"
#include "DODOGuards.h"
#include "NmeaSentence.h"

namespace pellmora::nmea {

// Fills the ten output rows of the layout and the "DebugOut" property row (false).
void FillDecoderTables(const SentenceLayout& layout, DODOOutputDefinition* outputs, DODOPropertyDefinition* properties);

namespace detail {

void WriteAtOnce(DODOModule& component, DODOOutput& output, Conversion conversion, const OutputValue& value,
                 std::int64_t timestamp);

// Writes the outputs from `row` on in row order; see the file comment for the publication order.
template <class Component>
void WriteOutputs(Component& component, const SentenceLayout& layout, const OutputValue values[OutputCount], int row,
                  std::int64_t timestamp) {
    for (; row < OutputCount; ++row) {
        const OutputRow& output = layout.outputs[row];
        if (output.conversion == Conversion::DegreesMinutes) {
            // Open until the later rows are written; the innermost guard publishes first.
            DODO::OutputGuard<double> guard(&component, component.Output(output.name), false);
            *guard.Item(0) = values[row].number;
            guard->VectorSize() = 1;
            guard->Timestamp() = timestamp;
            WriteOutputs(component, layout, values, row + 1, timestamp);
            return;
        }
        WriteAtOnce(component, component.Output(output.name), output.conversion, values[row], timestamp);
    }
}

}  // namespace detail

// One Core step. `currentTimestamp` receives the timestamp of every element read.
template <class Component>
void DecodeStep(Component& component, const SentenceLayout& layout, SentenceDecoder& decoder, bool debug,
                std::int64_t& currentTimestamp) {
    // The host releases the element at the next read of the input.
    DODOIOElt* element = component.StartReading(component.Input("NMEA_text"));
    if (element == nullptr) return;
    currentTimestamp = element->Timestamp();

    const std::int32_t size = std::min(element->VectorSize(), element->BufferSize());
    const Text text = BoundedText(static_cast<const char*>(element->Data()), size > 0 ? std::size_t(size) : 0);
    const char* tag = FindTag(text, layout.tag);
    if (tag == nullptr) return;
    if (debug) component.Report(std::string(tag, text.begin + text.length), 0);

    OutputValue values[OutputCount];
    if (decoder.Decode(layout, text, tag, values)) detail::WriteOutputs(component, layout, values, 0, currentTimestamp);
}

}  // namespace pellmora::nmea
