// NMEA_GNS_Decoder: decodes the first "$GNGNS" sentence (GNSS fix data, NMEA 0183 version 4.1)
// of each ASCII text sample into time, position, hemispheres, the mode characters of the first
// three constellations, satellite count, HDOP, altitude and geoid separation (metres). Latitude
// and longitude are in degrees without the hemisphere sign (that travels in "NS" and "EW");
// every output carries the sample's timestamp. Field table: NmeaLayouts.h.
#include <cstdint>

#include "DODOComponent.h"
#include "DODOModuleRegistry.h"
#include "NmeaDecoderStep.h"
#include "NmeaLayouts.h"
#include "NmeaSentence.h"

// Splits `text` in place at the `delimiters` into at most 14 fields; returns their number.
int GNStxt_split(char* text, const char* delimiters, char** fields) {
    return pellmora::nmea::SplitFields(text, delimiters, fields);
}

class NMEA_GNS_Decoder : public DODOComponent {
    DODO_DECLARE_COMPONENT(NMEA_GNS_Decoder)

    ~NMEA_GNS_Decoder() override {}

    void Core() override {
        pellmora::nmea::DecodeStep(*this, pellmora::nmea::GnsLayout, m_sentence, m_debug, m_currentTimestamp);
    }
    void Birth() override { m_debug = GetPropertyValue<bool>("DebugOut"); }
    void Death() override {}

private:
    bool m_debug;                                // "DebugOut", read in Birth
    std::int64_t m_currentTimestamp;             // microseconds, of the element being decoded
    pellmora::nmea::SentenceDecoder m_sentence;  // private copy of the sentence's fields
};

DODOInputDefinition NMEA_GNS_Decoder::inputsDefinition[] = {
    {"NMEA_text", nullptr, &DODO::FilterTextAscii, DODO::FifoReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition NMEA_GNS_Decoder::outputsDefinition[pellmora::nmea::OutputCount + 1];
DODOPropertyDefinition NMEA_GNS_Decoder::propertiesDefinition[2];
DODOActionDefinition NMEA_GNS_Decoder::actionsDefinition[1];

DODOComponentDefinition NMEA_GNS_Decoder::s_componentDefinition = {
    "NMEA_GNS_Decoder", "1.0", &NMEA_GNS_Decoder::Instantiate, nullptr, nullptr, 0,
    -1, inputsDefinition, -1, outputsDefinition, -1, propertiesDefinition, -1, actionsDefinition,
    128, 1, true};

namespace {
const bool tablesFilled = [] {
    pellmora::nmea::FillDecoderTables(pellmora::nmea::GnsLayout, NMEA_GNS_Decoder::outputsDefinition,
                                      NMEA_GNS_Decoder::propertiesDefinition);
    return true;
}();
}  // namespace

DODO_REGISTER_COMPONENT(NMEA_GNS_Decoder, "NMEA_GNS_Decoder", "1.0")
