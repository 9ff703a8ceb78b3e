// Property access of a module: typed reads, checked changes and direct stores.
#include <algorithm>

#include "DODOModule.h"

namespace {
using Kind = DODOPropertyValue::Kind;

// Words used in kind messages; "unknown" is returned only for a value outside the listed kinds.
const char* KindWord(Kind kind) {
    switch (kind) {
        case Kind::Boolean: return "boolean";
        case Kind::Integer: return "integer";
        case Kind::Float: return "float";
        case Kind::String: return "string";
        case Kind::Enum: return "enum";
    }
    return "unknown";
}
}  // namespace

// Messages read e.g. "Can't get float value from property gain" or "Can't set float value to
// property gain"; Error throws, so the caller's next line runs only when the kinds matched.
void DODOModule::KindMismatch(const char* verb, const char* kindWord, DODOProperty& property) {
    Error(std::string("Can't ") + verb + " " + kindWord + " value " + (std::string(verb) == "get" ? "from" : "to") +
          " property " + property.ShortName());
}

void DODOModule::Get(DODOProperty& property, bool& value) {
    if (property.GetKind() != Kind::Boolean) KindMismatch("get", KindWord(Kind::Boolean), property);
    value = property.Value().AsBoolean();
}

// An enum property yields its selected index to an integer read.
void DODOModule::Get(DODOProperty& property, long& value) {
    if (property.GetKind() == Kind::Enum) {
        value = property.Value().AsEnum().index;
        return;
    }
    if (property.GetKind() != Kind::Integer) KindMismatch("get", KindWord(Kind::Integer), property);
    value = property.Value().AsInteger();
}

void DODOModule::Get(DODOProperty& property, double& value) {
    if (property.GetKind() != Kind::Float) KindMismatch("get", KindWord(Kind::Float), property);
    value = property.Value().AsFloat();
}

// An enum property yields its selected choice text to a string read.
void DODOModule::Get(DODOProperty& property, DODOStackedString<40>& value) {
    if (property.GetKind() == Kind::Enum) {
        value = DODOStackedString<40>(property.Value().AsEnum().Selected());
        return;
    }
    if (property.GetKind() != Kind::String) KindMismatch("get", KindWord(Kind::String), property);
    value = property.Value().AsString();
}

void DODOModule::Get(DODOProperty& property, DODOEnumStruct& value) {
    if (property.GetKind() != Kind::Enum) KindMismatch("get", KindWord(Kind::Enum), property);
    value = property.Value().AsEnum();
}

// Refusals come in order read-only, started without changeableWhileRunning, then kind mismatch;
// each throws, so at most one is reported.
void DODOModule::CheckSettable(DODOProperty& property, DODOPropertyValue::Kind kind, const char* kindWord) {
    const std::string refusal = std::string("Failure while trying to set value of property ") + property.ShortName();
    if (property.Flags().readOnly) Error(refusal + ". This property is read-only.");
    if (IsStarted() && !property.Flags().changeableWhileRunning)
        Error(refusal + ". This property can't be modified after start.");
    if (property.GetKind() != kind) KindMismatch("set", kindWord, property);
}

void DODOModule::Set(DODOProperty& property, bool value) {
    // The lock covers check and store together; a throwing check releases it through the guard.
    DODOMutexGuard lock(m_moduleLock);
    CheckSettable(property, Kind::Boolean, KindWord(Kind::Boolean));
    DirectSet(property, value);
}

void DODOModule::Set(DODOProperty& property, long value) {
    DODOMutexGuard lock(m_moduleLock);
    if (property.GetKind() == Kind::Enum) {
        // The kind checked is enum, so the integer word appears only in a mismatch message, which
        // cannot occur here.
        CheckSettable(property, Kind::Enum, KindWord(Kind::Integer));
        const long count = static_cast<long>(property.Value().AsEnum().ChoiceList().size());
        // The index must name a choice: with three choices only 0, 1 and 2 pass, and 3 or -1 raise
        // an error.
        if (value < 0 || value >= count)
            Error(std::string("Failure while trying to set value of property ") + property.ShortName() + ". Index " +
                  std::to_string(value) + " is not one of its " + std::to_string(count) + " choices.");
        // Starting from the stored value keeps its choices; only the index is replaced.
        DODOEnumStruct selection = property.Value().AsEnum();
        selection.index = value;
        DirectSet(property, selection);
        return;
    }
    CheckSettable(property, Kind::Integer, KindWord(Kind::Integer));
    DirectSet(property, value);
}

void DODOModule::Set(DODOProperty& property, double value) {
    DODOMutexGuard lock(m_moduleLock);
    CheckSettable(property, Kind::Float, KindWord(Kind::Float));
    DirectSet(property, value);
}

void DODOModule::Set(DODOProperty& property, const DODOStackedString<40>& value) {
    DODOMutexGuard lock(m_moduleLock);
    if (property.GetKind() == Kind::Enum) {
        CheckSettable(property, Kind::Enum, KindWord(Kind::String));
        DODOEnumStruct selection = property.Value().AsEnum();
        const std::vector<std::string> choices = selection.ChoiceList();
        // The text is matched against each choice exactly; with choices A, B, C, the text "B"
        // gives index 1.
        const auto found = std::find(choices.begin(), choices.end(), value.str());
        // The error quotes the stored choices string as it is.
        if (found == choices.end())
            Error(std::string("Failure while trying to set value of property ") + property.ShortName() + ". \"" +
                  value.str() + "\" is not one of its choices \"" + selection.choices + "\".");
        selection.index = static_cast<long>(found - choices.begin());
        DirectSet(property, selection);
        return;
    }
    CheckSettable(property, Kind::String, KindWord(Kind::String));
    DirectSet(property, value);
}

// Setting an enum struct must hit an enum property; the kind checks in other setters send integers
// and strings to enums through their own branches.
void DODOModule::Set(DODOProperty& property, const DODOEnumStruct& value) {
    DODOMutexGuard lock(m_moduleLock);
    CheckSettable(property, Kind::Enum, KindWord(Kind::Enum));
    // With unlocked choices the new value, choices included, replaces the old one.
    if (!property.Flags().choicesLocked) {
        DirectSet(property, value);
        return;
    }
    // Locked choices: only the selection changes, and it must name one of the row's choices.
    DODOEnumStruct selection = property.Value().AsEnum();
    // The index is checked against the stored choices, not against those in the argument.
    const long count = static_cast<long>(selection.ChoiceList().size());
    if (value.index < 0 || value.index >= count)
        Error(std::string("Failure while trying to set value of property ") + property.ShortName() + ". Index " +
              std::to_string(value.index) + " is not one of its " + std::to_string(count) + " choices.");
    selection.index = value.index;
    DirectSet(property, selection);
}

// The DirectSet overloads skip the lock and every check in CheckSettable; the checked setters call
// them last, after validation.
void DODOModule::DirectSet(DODOProperty& property, bool value) {
    property.MutableValue().SetBoolean(value);
    property.MarkSet();
}

void DODOModule::DirectSet(DODOProperty& property, long value) {
    property.MutableValue().SetInteger(value);
    property.MarkSet();
}

void DODOModule::DirectSet(DODOProperty& property, double value) {
    property.MutableValue().SetFloat(value);
    property.MarkSet();
}

void DODOModule::DirectSet(DODOProperty& property, const DODOStackedString<40>& value) {
    property.MutableValue().SetString(value);
    property.MarkSet();
}

void DODOModule::DirectSet(DODOProperty& property, const DODOEnumStruct& value) {
    property.MutableValue().SetEnum(value);
    property.MarkSet();
}
