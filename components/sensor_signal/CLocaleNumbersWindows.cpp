#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CLocaleNumbers.h"

// MinGW's strtod reads hexadecimal, "inf" and "nan" as C99 asks (the C runtime's _strtod_l does
// not), but with the decimal point of the process's locale.
namespace pellmora::nmea {

double StrtodInCLocale(const char* text) {
    const char* point = std::localeconv()->decimal_point;
    if (point[0] == '.' || point[0] == '\0' || point[1] != '\0') return std::strtod(text, nullptr);
    // Another decimal point: read a copy spelled for it. The locale's point character ends the
    // number where "C" would stop reading, and '.' becomes that point.
    std::string spelled(text);
    const std::size_t cut = spelled.find(point[0]);
    if (cut != std::string::npos) spelled.resize(cut);
    for (char& c : spelled)
        if (c == '.') c = point[0];
    return std::strtod(spelled.c_str(), nullptr);
}

long long StrtollInCLocale(const char* text) { return std::strtoll(text, nullptr, 10); }

}  // namespace pellmora::nmea
