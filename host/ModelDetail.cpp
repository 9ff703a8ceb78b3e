/*
 * Prints one model in full: its definition rows, then an instance built with default values on a
 * private Engine, then the property values that alter that instance's set of inputs, outputs and
 * properties. PrintModel runs these steps in that order, with standard-error logging silenced
 * after the definition is printed. The comparison works on name sets from ObjectNames. One
 * baseline set comes from the "defaults" instance, and one set comes from each trial instance,
 * named trial1, trial2 and so on, on the same engine. Origin tags each instance object by where
 * its row lies in the model's definition tables.
 */
#include "ModelDetail.h"

#include <algorithm>
#include <iomanip>
#include <set>
#include <vector>

#include "DODODefinitions.h"
#include "DODOReport.h"
#include "DozeruEngine.h"
#include "ModelListing.h"

namespace dozeru {

namespace {

// The names an instance has, as "input x", "output y", "property z".
std::set<std::string> ObjectNames(const DODOComponent& component) {
    // A std::set keeps the names sorted and unique, which std::set_difference in
    // PrintChangingSettings requires.
    std::set<std::string> names;
    for (const auto& input : component.Inputs()) names.insert(std::string("input ") + input->ShortName());
    for (const auto& output : component.Outputs()) names.insert(std::string("output ") + output->ShortName());
    for (const auto& property : component.Properties()) names.insert(std::string("property ") + property->ShortName());
    return names;
}

// Index of the table row named `rowName`, or -1.
template <class Row>
int RowIndex(const Row* table, const std::string& rowName) {
    // Each table ends at a row whose name is null; a null table gives -1.
    for (int i = 0; table && table[i].name; ++i)
        if (rowName == table[i].name) return i;
    return -1;
}

// "  [made by Dynamic]" for an object of a prototype row, "  [standard]" for a property of no row.
template <class Row>
const char* Origin(const Row* table, std::int32_t createdRows, const std::string& rowName) {
    const int row = RowIndex(table, rowName);
    if (row < 0) return "  [standard]";
    // A negative count means no row is a prototype. Example: with createdRows 2, row 3 gives
    // "[made by Dynamic]" and row 1 gives "".
    return createdRows >= 0 && row >= createdRows ? "  [made by Dynamic]" : "";
}

void PrintInstance(const DODOComponent& component, std::ostream& out) {
    const DODOComponentDefinition& model = component.Definition();
    out << "An instance with the default values, as a diagram gets it:\n";
    for (const auto& input : component.Inputs())
        out << "  input     " << std::left << std::setw(24) << input->ShortName() << std::setw(18)
            << input->Filter().name << ReaderKindName(input->ReaderKind())
            << Origin(model.inputs, model.inputCount, input->RowName()) << "\n";
    for (const auto& output : component.Outputs())
        out << "  output    " << std::left << std::setw(24) << output->ShortName() << std::setw(18)
            << DODO::TypeName(output->TypeCode()) << "vector size " << output->RowVectorSize()
            << Origin(model.outputs, model.outputCount, output->RowName()) << "\n";
    for (const auto& property : component.Properties())
        out << "  property  " << std::left << std::setw(24) << property->ShortName() << std::setw(18)
            << DODOPropertyValue::KindName(property->GetKind()) << "value " << DefaultText(property->Value()) << "; "
            << FlagsText(property->Flags(), property->GetKind())
            << Origin(model.properties, model.propertyCount, property->RowName()) << "\n";
}

// Values other than the default worth trying for a model's own property: the other choices of an
// enumeration, the other boolean, the next integer. Other kinds are not tried.
std::vector<std::string> OtherValues(const DODOProperty& property) {
    const DODOPropertyValue& value = property.Value();
    switch (property.GetKind()) {
        case DODOPropertyValue::Kind::Boolean: return {value.AsBoolean() ? "false" : "true"};
        case DODOPropertyValue::Kind::Integer: return {std::to_string(value.AsInteger() + 1)};
        case DODOPropertyValue::Kind::Enum: {
            std::vector<std::string> others = value.AsEnum().ChoiceList();
            // Drops the currently selected choice: with index 1 of choices a, b, c, the result is
            // a, c.
            others.erase(others.begin() + std::min<long>(value.AsEnum().index, static_cast<long>(others.size())));
            return others;
        }
        default: return {};
    }
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    // Comma-separated: {a, b} gives "a, b".
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Tries each other value of each of the model's own settable properties on a fresh instance and
// prints those that change the instance's objects.
void PrintChangingSettings(Engine& engine, DODOComponentDefinition& model, const DODOComponent& defaults,
                           std::ostream& out) {
    const std::set<std::string> before = ObjectNames(defaults);
    std::vector<std::string> lines;
    int trial = 0;
    for (const auto& property : defaults.Properties()) {
        // Skips read-only properties and those with no row in the model's property table, so only
        // the model's own settable properties are tried.
        if (property->Flags().readOnly || RowIndex(model.properties, property->RowName()) < 0) continue;
        for (const std::string& value : OtherValues(*property)) {
            // Each trial gets a fresh instance with a unique name, so each value is tried alone
            // against the defaults rather than on top of an earlier trial.
            DODOComponent& instance = engine.AddComponent(model, "trial" + std::to_string(++trial));
            // A value the engine refuses, or one that puts the instance in error, is not listed.
            if (!engine.SetProperty(instance, property->ShortName(), value) || instance.IsInError()) continue;
            const std::set<std::string> after = ObjectNames(instance);
            std::vector<std::string> added, removed;
            // added holds names found only in the trial and removed holds names found only in the
            // defaults; both inputs are sorted because they come from std::set.
            std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
            std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
            if (added.empty() && removed.empty()) continue;
            std::string line = std::string("  ") + property->ShortName() + " " + value + ":";
            // Example line: "  mode fast: adds output y; removes input x".
            if (!added.empty()) line += " adds " + Joined(added) + (removed.empty() ? "" : ";");
            if (!removed.empty()) line += " removes " + Joined(removed);
            lines.push_back(line);
        }
    }
    if (lines.empty()) {
        out << "No property setting changes the inputs, outputs or properties.\n";
        return;
    }
    out << "Settings that change them (each tried alone on the defaults):\n";
    for (const std::string& line : lines) out << line << "\n";
}

}  // namespace

bool PrintModel(const Package& package, const std::string& modelName, std::ostream& out) {
    DODOComponentDefinition* model = package.Find(modelName);
    if (model == nullptr) return false;
    PrintDefinition(*model, out);
    // The instances' reports (a refused trial value, say) are not what the listing is about.
    struct LogSilenced {
        LogSilenced() { DODO::SetLogToStandardError(false); }
        ~LogSilenced() { DODO::SetLogToStandardError(true); }
    } silenced;
    Engine engine;
    // The defaults instance and every trial instance are added to this one local engine.
    const DODOComponent& defaults = engine.AddComponent(*model, "defaults");
    PrintInstance(defaults, out);
    PrintChangingSettings(engine, *model, defaults, out);
    return true;
}

}  // namespace dozeru
