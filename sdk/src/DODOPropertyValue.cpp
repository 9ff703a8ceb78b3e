/*
 * Builds tagged property values and turns them into text. Each factory sets the kind and fills
 * only the member that kind uses, with booleans and integers sharing the integer member. ToText
 * switches on the kind to format the value. An enum keeps its choices as one bar-separated string
 * plus an index, split when needed by ChoiceList.
 */
#include "DODOPropertyValue.h"

#include <cstdio>

// Splits on every '|' and keeps empty pieces: "a||b" gives "a", "", "b", and an empty string gives
// a single empty choice. The last piece is cut with a length of npos - start, which substr clamps
// to the end of the string.
std::vector<std::string> DODOEnumStruct::ChoiceList() const {
    std::vector<std::string> list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = choices.find('|', start);
        list.push_back(choices.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return list;
}

// An index that is negative or past the last choice yields an empty string instead of throwing.
std::string DODOEnumStruct::Selected() const {
    const std::vector<std::string> list = ChoiceList();
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                       : std::string();
}

DODOPropertyValue DODOPropertyValue::Boolean(bool value) {
    DODOPropertyValue v(Kind::Boolean);
    v.m_integer = value;
    return v;
}

DODOPropertyValue DODOPropertyValue::Integer(long value) {
    DODOPropertyValue v(Kind::Integer);
    v.m_integer = value;
    return v;
}

DODOPropertyValue DODOPropertyValue::Float(double value) {
    DODOPropertyValue v(Kind::Float);
    v.m_float = value;
    return v;
}

DODOPropertyValue DODOPropertyValue::String(const char* value) {
    DODOPropertyValue v(Kind::String);
    v.m_string = DODOStackedString<40>(value);
    return v;
}

DODOPropertyValue DODOPropertyValue::Enum(const char* choices, long selected) {
    DODOPropertyValue v(Kind::Enum);
    v.m_enum.choices = choices;
    v.m_enum.index = selected;
    return v;
}

const char* DODOPropertyValue::KindName(Kind kind) {
    switch (kind) {
        case Kind::Boolean: return "boolean";
        case Kind::Integer: return "integer";
        case Kind::Float: return "floating point";
        case Kind::String: return "string";
        case Kind::Enum: return "enum";
    }
    return "unknown";
}

std::string DODOPropertyValue::ToText() const {
    switch (m_kind) {
        case Kind::Boolean: return AsBoolean() ? "true" : "false";
        case Kind::Integer: return std::to_string(m_integer);
        case Kind::Float: {
            char text[32];
            // %.17g prints enough significant digits for the text to read back as the same double.
            std::snprintf(text, sizeof text, "%.17g", m_float);
            return text;
        }
        case Kind::String: return m_string.str();
        case Kind::Enum: return m_enum.Selected();
    }
    return std::string();
}
