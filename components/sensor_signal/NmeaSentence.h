#pragma once
// NMEA 0183 (version 4.1) sentence decoding shared by the GNS and RMC decoders: finding a
// sentence in a text sample, splitting a private copy of its fields, the acceptance test and
// the conversion of fields to output values. Pure functions and one fixed-size buffer; no host
// calls, no heap allocation. Safe to use from any thread, one SentenceDecoder per thread.
//
// Sentence layout as read here: the field text starts seven characters after the start of the
// six-character tag ("$GNRMC"), fields are separated by ',' and '*' (so the checksum is field
// 13), and a sentence is accepted when it has fourteen fields and field 12 (navigational
// status) begins with 'V'. The checksum is not verified.

#include <cstddef>
#include <cstdint>

namespace pellmora::nmea {

constexpr int FieldCount = 14;         // thirteen data fields and the checksum
constexpr std::size_t TagLength = 6;   // "$GNRMC"
constexpr std::size_t FieldOffset = 7; // the tag and the character after it (normally ',')
constexpr int StatusField = 12;        // navigational status, must begin with 'V'
constexpr int MaxValuesPerOutput = 3;
constexpr const char* Delimiters = ",*";

// How a field becomes an output value; also fixes the output's element type and vector size.
enum class Conversion : std::uint8_t {
    Decimal,          // Float64: the longest leading number as strtod reads it (C locale), 0 if none
    SinglePrecision,  // Float64: Decimal rounded to the nearest float, widened back
    DegreesMinutes,   // Float64, degrees: v = Decimal, a = floor(v / 100), (v - 100 a) / 60 + a
    Integer,          // Integer32: the longest leading base-10 integer as strtol reads it, low 32 bits
    Character,        // Integer32: the field's first byte as a signed 8-bit code, 0 if empty
    ThreeCharacters,  // Integer32 x 3: codes of the first three characters, 0 beyond the field
};

bool IsFloat64(Conversion conversion);
int ValueCount(Conversion conversion);

// One output of a decoder: its name, the field it comes from and the conversion.
struct OutputRow {
    const char* name;
    int field;
    Conversion conversion;
};

// A sentence layout: its tag and its outputs in row order.
constexpr int OutputCount = 10;
struct SentenceLayout {
    const char* tag;
    OutputRow outputs[OutputCount];
};

// The value(s) of one output: `number` for Float64 outputs, `codes` for Integer32 ones.
struct OutputValue {
    double number;
    std::int32_t codes[MaxValuesPerOutput];
};

// A sample's text: its bytes up to the first 0 byte, never beyond `size` bytes.
struct Text {
    const char* begin;
    std::size_t length;
};
Text BoundedText(const char* data, std::size_t size);

// Start of the first occurrence of `tag` (six characters, case-sensitive) in the text, or null.
const char* FindTag(Text text, const char* tag);

// Splits a 0-terminated text in place: each field runs up to the next delimiter, which is
// overwritten with 0; `fields` receives the start of each field. Stops after the field that
// reaches the end of the text or after FieldCount fields. Returns the number of fields.
int SplitFields(char* text, const char* delimiters, char* fields[FieldCount]);

// Decodes the first sentence of a layout's tag in a text sample into a private copy.
class SentenceDecoder {
public:
    // Bytes of field text kept. An NMEA sentence holds at most 82 characters; this leaves room
    // for a short sentence continued by the lines that follow it. A sentence whose first thirteen
    // fields do not fit is rejected.
    static constexpr std::size_t Capacity = 512;

    // Copies and splits the field text that starts FieldOffset characters after `tag` (a tag
    // found in `text`) and applies the acceptance test. On acceptance fills values[i] for each
    // output row of the layout and returns true; otherwise returns false and leaves them.
    bool Decode(const SentenceLayout& layout, Text text, const char* tag, OutputValue values[OutputCount]);

private:
    char m_copy[Capacity + 1];
    char* m_fields[FieldCount];
};

}  // namespace pellmora::nmea
