#pragma once
// strtod and strtoll (base 10) as in the "C" locale: NMEA numbers always use '.', whatever
// locale the host process has chosen. Any thread.

namespace pellmora::nmea {

double StrtodInCLocale(const char* text);
long long StrtollInCLocale(const char* text);

}  // namespace pellmora::nmea
