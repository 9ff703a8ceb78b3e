/*
 * Formats the rows of component definitions as text lines for `dozeru list`. PrintDefinition walks
 * a definition's input, output and property tables, each ended by a row with a null name. It uses
 * ReaderKindName, FlagsText and DefaultText for single columns, and RowRole to tag rows beyond
 * each created-row count. PrintModels sorts the package's definitions by name, then prints each
 * definition followed by its Dynamic-made objects.
 */
#include "ModelListing.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <string>
#include <vector>

#include "DODODefinitions.h"
#include "ModelDetail.h"

namespace dozeru {

const char* ReaderKindName(std::int32_t kind) {
    switch (kind) {
        case DODO::FifoReader: return "FifoReader";
        case DODO::NeverSkippingReader: return "NeverSkippingReader";
        case DODO::LastOrNextReader: return "LastOrNextReader";
        case DODO::Wait4NextReader: return "Wait4NextReader";
        case DODO::SamplingReader: return "SamplingReader";
    }
    // Any kind outside the five known reader kinds.
    return "unknown";
}

namespace {

std::string ThreadingText(std::uint32_t mask) {
    std::string text = std::to_string(mask) + " (";
    // Bit 0 means threaded and bit 1 sequential; mask 3 prints "3 (threaded, sequential)" and mask
    // 0 prints "0 ()".
    if (mask & 1u) text += "threaded";
    if ((mask & 3u) == 3u) text += ", ";
    if (mask & 2u) text += "sequential";
    return text + ")";
}

}  // namespace

std::string FlagsText(const DODOPropertyFlags& flags, DODOPropertyValue::Kind kind) {
    std::string text;
    auto add = [&](const char* word) { text += (text.empty() ? "" : ", ") + std::string(word); };
    if (flags.mustBeSet) add("must be set");
    // This phrase is always added, so the flags text is never empty.
    add(flags.changeableWhileRunning ? "changeable while running" : "fixed while running");
    if (flags.readOnly) add("read-only");
    // Locked choices are shown for enumerations only.
    if (flags.choicesLocked && kind == DODOPropertyValue::Kind::Enum) add("choices locked");
    if (flags.groupMarker == DODO::PropertyGroupBegin) add("opens group");
    if (flags.groupMarker == DODO::PropertyGroupEnd) add("closes group");
    return text;
}

std::string DefaultText(const DODOPropertyValue& value) {
    // An enumeration shows its choices text, the selected index and the selected text from ToText;
    // a string is quoted; any other kind is plain ToText.
    if (value.GetKind() == DODOPropertyValue::Kind::Enum)
        return "\"" + value.AsEnum().choices + "\" selected " + std::to_string(value.AsEnum().index) + " (" +
               value.ToText() + ")";
    if (value.GetKind() == DODOPropertyValue::Kind::String) return "\"" + value.ToText() + "\"";
    return value.ToText();
}

namespace {

// "prototype" for rows beyond the count of rows created with the component.
const char* RowRole(int row, std::int32_t count) { return count >= 0 && row >= count ? "  [prototype]" : ""; }

}  // namespace

void PrintDefinition(const DODOComponentDefinition& definition, std::ostream& out) {
    const DODOComponentDefinition* model = &definition;
    out << model->name << "  version " << model->version << ", threading mask " << ThreadingText(model->threadingMask)
        << ", priority " << model->priority << "\n";
    // The loop stops at the first row with a null name; a null table prints no rows.
    for (int i = 0; model->inputs && model->inputs[i].name; ++i) {
        // Widths 24 and 18 pad the name and type columns so the columns that follow line up from
        // row to row.
        const DODOInputDefinition& row = model->inputs[i];
        out << "  input     " << std::left << std::setw(24) << row.name << std::setw(18) << row.typeFilter->name
            << ReaderKindName(row.readerKind) << RowRole(i, model->inputCount) << "\n";
    }
    for (int i = 0; model->outputs && model->outputs[i].name; ++i) {
        const DODOOutputDefinition& row = model->outputs[i];
        out << "  output    " << std::left << std::setw(24) << row.name << std::setw(18)
            << DODO::TypeName(row.typeInfo.typeCode) << "vector size " << row.vectorSize
            << RowRole(i, model->outputCount) << "\n";
    }
    for (int i = 0; model->properties && model->properties[i].name; ++i) {
        const DODOPropertyDefinition& row = model->properties[i];
        out << "  property  " << std::left << std::setw(24) << row.name << std::setw(18)
            << DODOPropertyValue::KindName(row.defaultValue->GetKind()) << "default " << DefaultText(*row.defaultValue)
            << "; " << FlagsText(row.flags, row.defaultValue->GetKind()) << RowRole(i, model->propertyCount) << "\n";
    }
}

void PrintModels(const Package& package, std::ostream& out) {
    // By model name: the package's registration order follows its static initialisers, whose
    // order the linker and the system decide (Windows runs them in the reverse of Linux's).
    std::vector<DODOComponentDefinition*> models = package.Definitions();
    // strcmp compares bytes, so upper-case names sort before lower-case ones.
    std::sort(models.begin(), models.end(), [](const DODOComponentDefinition* a, const DODOComponentDefinition* b) {
        return std::strcmp(a->name, b->name) < 0;
    });
    for (DODOComponentDefinition* model : models) {
        PrintDefinition(*model, out);
        PrintObjectsMadeByDynamic(*model, out);
    }
}

}  // namespace dozeru
