// NMEA_RMC_Decoder: decodes the first "$GNRMC" sentence (recommended minimum data, NMEA 0183
// version 4.1) of each ASCII text sample into time, status, position, hemispheres, speed,
// course, date and mode indicator. Latitude and longitude are in degrees without the hemisphere
// sign (that travels in "NS" and "EW"); every output carries the sample's timestamp. Field table: NmeaLayouts.h.
#include <cstdint>

#include "DODOComponent.h"
#include "DODOModuleRegistry.h"
#include "NmeaDecoderStep.h"
#include "NmeaLayouts.h"
#include "NmeaSentence.h"

// Splits `text` in place at the `delimiters` into at most 14 fields; returns their number.
int RMCtxt_split(char* text, const char* delimiters, char** fields) {
    return pellmora::nmea::SplitFields(text, delimiters, fields);
}

class NMEA_RMC_Decoder : public DODOComponent {
    DODO_DECLARE_COMPONENT(NMEA_RMC_Decoder)

    ~NMEA_RMC_Decoder() override {}

    void Core() override {
        pellmora::nmea::DecodeStep(*this, pellmora::nmea::RmcLayout, m_sentence, m_debug, m_currentTimestamp);
    }
    void Birth() override { m_debug = GetPropertyValue<bool>("DebugOut"); }
    void Death() override {}

private:
    bool m_debug;                                // "DebugOut", read in Birth
    std::int64_t m_currentTimestamp;             // microseconds, of the element being decoded
    pellmora::nmea::SentenceDecoder m_sentence;  // private copy of the sentence's fields
};

DODOInputDefinition NMEA_RMC_Decoder::inputsDefinition[] = {
    {"NMEA_text", nullptr, &DODO::FilterTextAscii, DODO::FifoReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition NMEA_RMC_Decoder::outputsDefinition[pellmora::nmea::OutputCount + 1];
DODOPropertyDefinition NMEA_RMC_Decoder::propertiesDefinition[2];
DODOActionDefinition NMEA_RMC_Decoder::actionsDefinition[1];

DODOComponentDefinition NMEA_RMC_Decoder::s_componentDefinition = {
    "NMEA_RMC_Decoder", "1.0", &NMEA_RMC_Decoder::Instantiate, nullptr, nullptr, 0,
    -1, inputsDefinition, -1, outputsDefinition, -1, propertiesDefinition, -1, actionsDefinition,
    128, 1, true};

namespace {
const bool tablesFilled = [] {
    pellmora::nmea::FillDecoderTables(pellmora::nmea::RmcLayout, NMEA_RMC_Decoder::outputsDefinition,
                                      NMEA_RMC_Decoder::propertiesDefinition);
    return true;
}();
}  // namespace

DODO_REGISTER_COMPONENT(NMEA_RMC_Decoder, "NMEA_RMC_Decoder", "1.0")
