// SineCosineGenerator: keeps an angle in degrees, advances it by each "IncrementDegree" element
// and writes gain × sin and gain × cos of the angle, each plus "DC_bias", on "Sine" and "Cosine",
// stamped with the increment element's timestamp. The gain is the newest "Gain" element.
//
// The angle starts at "InitAnglebias" in Birth and is reduced with fmod after every addition: it
// keeps the sign of the sum and lies in (-360, 360) degrees. A non-finite increment makes it NaN
// for the rest of the run.
//
// Threads: runs threaded or sequentially (in the thread of the writer of "IncrementDegree");
// the angle and bias are touched by Birth and Core only. In sequential mode a step that finds
// no gain element yet fails with the host's "[ioElt == NULL]" report.
#include <cmath>

#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOModuleRegistry.h"

class SineCosineGenerator : public DODOComponent {
    DODO_DECLARE_COMPONENT(SineCosineGenerator)

    ~SineCosineGenerator() override {}

    void Core() override;
    void Birth() override;
    void Death() override;

private:
    double m_angle;  // degrees
    double m_bias;   // "DC_bias", fixed for the run
};

// Rows are addressed by index in Core: input 0 the increment, 1 the gain; output 0 the sine,
// 1 the cosine.
DODOInputDefinition SineCosineGenerator::inputsDefinition[] = {
    {"IncrementDegree", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {"Gain", nullptr, &DODO::FilterFloat64, DODO::SamplingReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition SineCosineGenerator::outputsDefinition[3];
DODOPropertyDefinition SineCosineGenerator::propertiesDefinition[3];
DODOActionDefinition SineCosineGenerator::actionsDefinition[1];

DODOComponentDefinition SineCosineGenerator::s_componentDefinition = {
    "SineCosineGenerator", "1.0", &SineCosineGenerator::Instantiate, nullptr, nullptr, 0,
    -1, inputsDefinition, -1, outputsDefinition, -1, propertiesDefinition, -1, actionsDefinition,
    128, 3, true};

namespace {
const bool tablesFilled = [] {
    DODO::FillOutputRow(SineCosineGenerator::outputsDefinition[0], "Sine", DODO::TypeFloat64, 1);
    DODO::FillOutputRow(SineCosineGenerator::outputsDefinition[1], "Cosine", DODO::TypeFloat64, 1);
    DODO::FillPropertyRow(SineCosineGenerator::propertiesDefinition[0], "InitAnglebias", DODOPropertyValue::Float(0.0));
    DODO::FillPropertyRow(SineCosineGenerator::propertiesDefinition[1], "DC_bias", DODOPropertyValue::Float(0.0));
    return true;
}();

// The double nearest to pi / 180; degrees are multiplied by it (not by pi, then divided by 180).
constexpr double RadiansPerDegree = 0.017453292519943295;
}  // namespace

DODO_REGISTER_COMPONENT(SineCosineGenerator, "SineCosineGenerator", "1.0")

void SineCosineGenerator::Birth() {
    m_angle = GetPropertyValue<double>("InitAnglebias");
    m_bias = GetPropertyValue<double>("DC_bias");
}

// Guards leave scope in reverse order: "Cosine" is published, then "Sine", then the gain
// element is released, then the increment element.
void SineCosineGenerator::Core() {
    DODO::InputGuard<double> increment(this, Input(0));
    DODO::InputGuard<double> gainElement(this, Input(1));
    m_angle = std::fmod(m_angle + *increment.Item(0), 360.0);
    const double gain = *gainElement.Item(0);

    DODO::OutputGuard<double> sine(this, Output(0), false);
    DODO::OutputGuard<double> cosine(this, Output(1), false);
    const double radians = m_angle * RadiansPerDegree;
    *sine.Item(0) = std::sin(radians) * gain + m_bias;
    *cosine.Item(0) = std::cos(radians) * gain + m_bias;
    sine->Timestamp() = increment->Timestamp();
    cosine->Timestamp() = increment->Timestamp();
    sine->VectorSize() = 1;
    cosine->VectorSize() = 1;
}

void SineCosineGenerator::Death() {}
