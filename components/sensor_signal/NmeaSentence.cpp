/*
 * Decodes NMEA sentences from raw text samples without heap allocation. BoundedText limits a
 * sample at its first 0 byte and FindTag locates a layout's tag in it. SentenceDecoder::Decode
 * then copies the field text after the tag into its own buffer, splits that copy in place with
 * SplitFields, applies the acceptance test and converts each layout row's field with Convert. Each
 * Decode call overwrites the decoder's copy and its field pointers.
 */
#include "NmeaSentence.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "CLocaleNumbers.h"

namespace pellmora::nmea {
namespace {

double ReadDecimal(const char* field) {
    // Fast path for the plain decimal numbers of NMEA: from_chars rounds correctly as strtod
    // does and reads the same characters of such a field. Signs, spaces, hexadecimal, "inf",
    // "nan", empty fields and out-of-range values take strtod itself.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Reading field[1] here is in bounds: a field beginning with '0' has at least one more byte,
    // either its terminator or another character.
    const bool hexadecimal = field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
    if ((digit(field[0]) && !hexadecimal) || (field[0] == '.' && digit(field[1]))) {
        double value;
        if (std::from_chars(field, field + std::strlen(field), value).ec == std::errc{}) return value;
    }
    return StrtodInCLocale(field);
}

std::int32_t ReadInteger(const char* field) {
    return static_cast<std::int32_t>(StrtollInCLocale(field));  // low 32 bits
}

// Bytes go through signed char, so a byte of 0xC3 becomes -61 rather than 195, while 'A' still
// gives 65.
std::int32_t CharacterCode(char c) { return static_cast<signed char>(c); }

void Convert(Conversion conversion, const char* field, OutputValue& value) {
    switch (conversion) {
    case Conversion::Decimal:
        value.number = ReadDecimal(field);
        break;
    case Conversion::SinglePrecision:
        value.number = static_cast<float>(ReadDecimal(field));
        break;
    case Conversion::DegreesMinutes: {
        const double v = ReadDecimal(field);
        // Splits ddmm.mmmm into degrees and minutes. For 4807.038, floor(48.07038) gives 48
        // degrees and leaves 7.038 minutes, so the result is 48 + 7.038 / 60 = 48.1173.
        const double degrees = std::floor(v / 100);
        value.number = (v - 100 * degrees) / 60 + degrees;
        break;
    }
    case Conversion::Integer:
        value.codes[0] = ReadInteger(field);
        break;
    case Conversion::Character:
        value.codes[0] = CharacterCode(field[0]);
        break;
    case Conversion::ThreeCharacters: {
        bool inField = true;  // never read past the field's terminator
        for (int i = 0; i < MaxValuesPerOutput; ++i) {
            // Once a terminator is met, inField stays false, so the field "A" gives the codes 65,
            // 0, 0 and no byte after the terminator is read.
            inField = inField && field[i] != '\0';
            value.codes[i] = inField ? CharacterCode(field[i]) : 0;
        }
        break;
    }
    }
}

}  // namespace

bool IsFloat64(Conversion conversion) {
    return conversion == Conversion::Decimal || conversion == Conversion::SinglePrecision ||
           conversion == Conversion::DegreesMinutes;
}

int ValueCount(Conversion conversion) {
    return conversion == Conversion::ThreeCharacters ? MaxValuesPerOutput : 1;
}

Text BoundedText(const char* data, std::size_t size) {
    if (data == nullptr) return {"", 0};
    const void* zero = std::memchr(data, '\0', size);
    return {data, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - data) : size};
}

const char* FindTag(Text text, const char* tag) {
    const char* at = text.begin;
    const char* const end = text.begin + text.length;
    // Only start positions that leave room for a whole tag are searched. With 10 bytes of text and
    // a 6-character tag, memchr scans positions 0 to 4.
    while (static_cast<std::size_t>(end - at) >= TagLength) {
        at = static_cast<const char*>(std::memchr(at, tag[0], static_cast<std::size_t>(end - at) - TagLength + 1));
        if (at == nullptr) return nullptr;
        if (std::memcmp(at, tag, TagLength) == 0) return at;
        ++at;
    }
    return nullptr;
}

int SplitFields(char* text, const char* delimiters, char* fields[FieldCount]) {
    bool stops[256] = {};  // the delimiters and the end of the text
    stops[0] = true;
    for (const char* d = delimiters; *d != '\0'; ++d) stops[static_cast<unsigned char>(*d)] = true;

    int count = 0;
    char* field = text;
    while (count < FieldCount) {
        fields[count++] = field;
        char* stop = field;
        while (!stops[static_cast<unsigned char>(*stop)]) ++stop;
        // The field that reaches the terminator is still counted, so an empty text yields one
        // empty field.
        if (*stop == '\0') break;
        *stop = '\0';
        field = stop + 1;
    }
    return count;
}

bool SentenceDecoder::Decode(const SentenceLayout& layout, Text text, const char* tag,
                             OutputValue values[OutputCount]) {
    // When the tag ends the sample, start lies beyond the text. available is then 0 and the copy
    // is empty, so the field count fails.
    const std::size_t start = static_cast<std::size_t>(tag - text.begin) + FieldOffset;
    const std::size_t available = start < text.length ? text.length - start : 0;
    const std::size_t kept = available < Capacity ? available : Capacity;
    // With nothing to copy, the source is text.begin, so no pointer past the text is formed.
    std::memcpy(m_copy, text.begin + (kept ? start : 0), kept);
    m_copy[kept] = '\0';

    // A copy cut short by the capacity can still hold fourteen fields: then the first thirteen
    // are complete and only the unused checksum field is cut.
    if (SplitFields(m_copy, Delimiters, m_fields) != FieldCount || m_fields[StatusField][0] != 'V') return false;

    for (int i = 0; i < OutputCount; ++i) {
        const OutputRow& row = layout.outputs[i];
        Convert(row.conversion, m_fields[row.field], values[i]);
    }
    return true;
}

}  // namespace pellmora::nmea
