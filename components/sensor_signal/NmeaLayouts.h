#pragma once
// The field-to-output tables of the two NMEA decoders (NMEA 0183 version 4.1 layouts), outputs in
// row order. Latitude and longitude are degrees without the hemisphere sign; altitude and geoid
// separation are metres, speed knots, course degrees.

#include "NmeaSentence.h"

namespace pellmora::nmea {

// "$GNGNS": GNSS fix data.
inline constexpr SentenceLayout GnsLayout{
    "$GNGNS",
    {{"UTCtime", 0, Conversion::Decimal},
     {"latitude", 1, Conversion::DegreesMinutes},
     {"NS", 2, Conversion::Character},
     {"longitude", 3, Conversion::DegreesMinutes},
     {"EW", 4, Conversion::Character},
     {"status", 5, Conversion::ThreeCharacters},
     {"SatelliteNumber", 6, Conversion::Integer},
     {"HDOP", 7, Conversion::SinglePrecision},
     {"altitude", 8, Conversion::SinglePrecision},
     {"geoid", 9, Conversion::SinglePrecision}}};

// "$GNRMC": recommended minimum data. Fields 9 and 10 (magnetic variation) are not used.
inline constexpr SentenceLayout RmcLayout{
    "$GNRMC",
    {{"UTCtime", 0, Conversion::Decimal},
     {"status", 1, Conversion::Character},
     {"latitude", 2, Conversion::DegreesMinutes},
     {"NS", 3, Conversion::Character},
     {"longitude", 4, Conversion::DegreesMinutes},
     {"EW", 5, Conversion::Character},
     {"Speed_in_knot", 6, Conversion::SinglePrecision},
     {"TrueCourseAngle", 7, Conversion::SinglePrecision},
     {"date", 8, Conversion::Integer},
     {"FAA_mode_indicator", 11, Conversion::Character}}};

}  // namespace pellmora::nmea
