#pragma once
// A property value of one of the five kinds: boolean, integer (64-bit), floating point,
// text, or enumeration (choices joined by "|" and the index of the selected choice).

#include <cstdint>
#include <string>
#include <vector>

#include "DODOStackedString.h"

struct DODOEnumStruct {
    std::string choices;  // all choices joined by "|"
    long index = 0;       // selected choice, from 0

    // The choices split at "|".
    std::vector<std::string> ChoiceList() const;
    // Text of the selected choice; empty when the index is outside the list.
    std::string Selected() const;
};

class DODOPropertyValue {
public:
    enum class Kind { Boolean, Integer, Float, String, Enum };

    static DODOPropertyValue Boolean(bool value);
    static DODOPropertyValue Integer(long value);
    static DODOPropertyValue Float(double value);
    static DODOPropertyValue String(const char* value);
    static DODOPropertyValue Enum(const char* choices, long selected);

    Kind GetKind() const { return m_kind; }
    static const char* KindName(Kind kind);  // "boolean", "integer", "floating point", "string", "enum"

    bool AsBoolean() const { return m_integer != 0; }
    long AsInteger() const { return static_cast<long>(m_integer); }
    double AsFloat() const { return m_float; }
    const DODOStackedString<40>& AsString() const { return m_string; }
    const DODOEnumStruct& AsEnum() const { return m_enum; }

    void SetBoolean(bool value) { m_integer = value; }
    void SetInteger(long value) { m_integer = value; }
    void SetFloat(double value) { m_float = value; }
    void SetString(const DODOStackedString<40>& value) { m_string = value; }
    void SetEnum(const DODOEnumStruct& value) { m_enum = value; }

    // The value as text: "true"/"false", decimal numbers (round-trip exact), the text, the selected choice.
    std::string ToText() const;

private:
    explicit DODOPropertyValue(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::int64_t m_integer = 0;  // boolean and integer
    double m_float = 0.0;
    DODOStackedString<40> m_string;
    DODOEnumStruct m_enum;
};
