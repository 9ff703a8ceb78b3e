/*
 * Reads numbers through a "C" locale object made once on first use, or through the process locale
 * when that object cannot be made.
 */
#include <locale.h>

#include <cstdlib>

#include "CLocaleNumbers.h"

namespace pellmora::nmea {
namespace {

locale_t NumericLocale() {
    // Null when newlocale fails.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

}  // namespace

double StrtodInCLocale(const char* text) {
    const locale_t c = NumericLocale();
    return c ? strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
}

long long StrtollInCLocale(const char* text) {
    const locale_t c = NumericLocale();
    return c ? strtoll_l(text, nullptr, 10, c) : std::strtoll(text, nullptr, 10);
}

}  // namespace pellmora::nmea
