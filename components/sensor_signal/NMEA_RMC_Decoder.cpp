// NMEA_RMC_Decoder: decodes the first "$GNRMC" sentence (recommended minimum data, NMEA 0183
// version 4.1) of each ASCII text sample into time, status, position, hemispheres, speed,
// course, date and mode indicator. Latitude and longitude are in degrees without the hemisphere
// sign (that travels in "NS" and "EW"); every output carries the sample's timestamp.
#include <cstdint>

#include "DODOComponent.h"
#include "DODOModuleRegistry.h"
#include "NmeaDecoderStep.h"
#include "NmeaSentence.h"

namespace {

using pellmora::nmea::Conversion;

constexpr pellmora::nmea::SentenceLayout RmcLayout{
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

}  // namespace

// Splits `text` in place at the `delimiters` into at most 14 fields; returns their number.
int RMCtxt_split(char* text, const char* delimiters, char** fields) {
    return pellmora::nmea::SplitFields(text, delimiters, fields);
}

class NMEA_RMC_Decoder : public DODOComponent {
public:
    static DODOComponentDefinition s_componentDefinition;
    static DODOInputDefinition inputsDefinition[];
    static DODOOutputDefinition outputsDefinition[];
    static DODOPropertyDefinition propertiesDefinition[];
    static DODOActionDefinition actionsDefinition[];

    static DODOComponent* Instantiate(const char* instanceName, DODOComponentDefinition& definition) {
        return new NMEA_RMC_Decoder(instanceName, definition);
    }

    NMEA_RMC_Decoder(const char* instanceName, DODOComponentDefinition& definition)
        : DODOComponent(instanceName, definition) {}
    ~NMEA_RMC_Decoder() override {}

    void Core() override { pellmora::nmea::DecodeStep(*this, RmcLayout, m_sentence, m_debug, m_currentTimestamp); }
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
    pellmora::nmea::FillDecoderTables(RmcLayout, NMEA_RMC_Decoder::outputsDefinition,
                                      NMEA_RMC_Decoder::propertiesDefinition);
    return true;
}();
}  // namespace

DODO_REGISTER_COMPONENT(NMEA_RMC_Decoder, "NMEA_RMC_Decoder", "1.0")
