// GeoDistance: the distance in metres from a reference position to a target position. A position
// is a Float64 element whose value 0 is the latitude and value 1 the longitude, in degrees; further
// values are ignored. Each step pairs the next "ref_geoPoint" element with the next
// "target_geoPoint" element (the reference is waited for first) and writes:
//  - "distanceXY_Karney": the geodesic distance on the WGS84 ellipsoid, by GeographicLib
//    (Karney's method, accurate to about 15 nm);
//  - "distanceXY_Haversine", only when "Output_Haversine" is true: the great-circle distance on a
//    sphere of radius 6371008.771 m by the spherical law of cosines. Its rounding error grows as
//    the points close in, about R·ε/θ: under 1 mm for points 7 m apart.
// Both outputs carry the target element's timestamp. Angles go to both computations as given:
// NaN gives NaN, and so does a latitude beyond ±90° on the ellipsoid. Runs threaded only, on the
// component's own thread; the WGS84 geodesic object is shared and only read.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <GeographicLib/Geodesic.hpp>

#include "DODOComponent.h"
#include "DODOGuards.h"
#include "DODOModuleRegistry.h"

class GeoDistance : public DODOComponent {
    DODO_DECLARE_COMPONENT(GeoDistance)

    ~GeoDistance() override {}

    void Dynamic() override;
    void Core() override;
    // Each step stands alone: a run has nothing to set up or release.
    void Birth() override {}
    void Death() override {}

private:
    struct Position {
        double latitude;   // degrees
        double longitude;  // degrees
    };

    static Position ReadPosition(const DODO::InputGuard<double>& input);
    static double EllipsoidalDistance(const Position& from, const Position& to);
    static double SphericalDistance(const Position& from, const Position& to);

    bool m_sphericalOutput;  // "Output_Haversine", as Dynamic last read it
};

DODOInputDefinition GeoDistance::inputsDefinition[] = {
    {"target_geoPoint", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {"ref_geoPoint", nullptr, &DODO::FilterFloat64, DODO::FifoReader, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};
DODOOutputDefinition GeoDistance::outputsDefinition[3];
DODOPropertyDefinition GeoDistance::propertiesDefinition[2];
DODOActionDefinition GeoDistance::actionsDefinition[1];

// Output count 1: "distanceXY_Haversine" is a prototype that Dynamic instantiates on request.
DODOComponentDefinition GeoDistance::s_componentDefinition = {
    "GeoDistance", "1.0", &GeoDistance::Instantiate, nullptr, nullptr, 0,
    -1, inputsDefinition, 1, outputsDefinition, -1, propertiesDefinition, -1, actionsDefinition,
    128, 1, true};

namespace {
const bool tablesFilled = [] {
    DODO::FillOutputRow(GeoDistance::outputsDefinition[0], "distanceXY_Karney", DODO::TypeFloat64, 1);
    DODO::FillOutputRow(GeoDistance::outputsDefinition[1], "distanceXY_Haversine", DODO::TypeFloat64, 1);
    DODO::FillPropertyRow(GeoDistance::propertiesDefinition[0], "Output_Haversine", DODOPropertyValue::Boolean(false));
    return true;
}();

constexpr double kPi = 3.141592653589793;
constexpr double kSphereRadius = 6371008.771;  // metres: the mean radius of the WGS84 ellipsoid

double Radians(double degrees) { return degrees * kPi / 180; }
}  // namespace

DODO_REGISTER_COMPONENT(GeoDistance, "GeoDistance", "1.0")

void GeoDistance::Dynamic() {
    m_sphericalOutput = GetPropertyValue<bool>("Output_Haversine");
    if (m_sphericalOutput) NewOutput("distanceXY_Haversine", "distanceXY_Haversine");
}

void GeoDistance::Core() {
    // Released in reverse: the Karney element is published first, then the target, then the reference.
    DODO::InputGuard<double> reference(this, Input("ref_geoPoint"));
    DODO::InputGuard<double> target(this, Input("target_geoPoint"));
    const Position from = ReadPosition(reference);
    const Position to = ReadPosition(target);
    const std::int64_t timestamp = target->Timestamp();

    DODO::OutputGuard<double> karney(this, Output("distanceXY_Karney"), false);
    *karney.Item(0) = EllipsoidalDistance(from, to);
    karney->VectorSize() = 1;
    karney->Timestamp() = timestamp;

    if (m_sphericalOutput) {
        DODO::OutputGuard<double> spherical(this, Output("distanceXY_Haversine"), false);
        *spherical.Item(0) = SphericalDistance(from, to);
        spherical->VectorSize() = 1;
        spherical->Timestamp() = timestamp;
    }
}

// Values 0 and 1 through the checked access: an element of capacity below two fails there (-5).
GeoDistance::Position GeoDistance::ReadPosition(const DODO::InputGuard<double>& input) {
    return {*input.Item(0), *input.Item(1)};
}

double GeoDistance::EllipsoidalDistance(const Position& from, const Position& to) {
    double s12;
    double unused;
    GeographicLib::Geodesic::WGS84().GenInverse(from.latitude, from.longitude, to.latitude, to.longitude,
                                                GeographicLib::Geodesic::DISTANCE, s12, unused, unused, unused,
                                                unused, unused, unused);
    return s12;
}

double GeoDistance::SphericalDistance(const Position& from, const Position& to) {
    // The rounded law of cosines puts identical points up to 13 cm apart (a cosine one or two
    // units below 1); they are 0 apart.
    if (from.latitude == to.latitude && from.longitude == to.longitude) return 0.0;
    double sinFrom, cosFrom, sinTo, cosTo;
    ::sincos(Radians(from.latitude), &sinFrom, &cosFrom);
    ::sincos(Radians(to.latitude), &sinTo, &cosTo);
    const double cosine =
        (cosFrom * cosTo) * std::cos(Radians(to.longitude) - Radians(from.longitude)) + (sinFrom * sinTo);
    // Rounding can carry the cosine of nearly identical or antipodal points one unit past ±1,
    // where acos has no value; the clamp keeps them at 0 and π (a NaN stays NaN).
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * kSphereRadius;
}
