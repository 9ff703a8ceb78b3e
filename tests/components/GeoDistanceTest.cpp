// GeoDistance through the loaded package: distances against GeographicLib's own solver, identical
// points, the value order of a position, pairing and timestamps, the optional output, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PackageFixture.h"

namespace {

struct Position {
    double latitude;   // degrees
    double longitude;  // degrees
};

std::ostream& operator<<(std::ostream& out, const Position& p) {
    return out << "(" << p.latitude << ", " << p.longitude << ")";
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSphereRadius = 6371008.771;  // metres

class GeoDistanceDiagram : public pellmora::test::DiagramTest {
protected:
    // A GeoDistance fed by two sources of `*Capacity` values per element, with probes on its outputs.
    void Build(bool spherical, std::int32_t referenceCapacity = 2, std::int32_t targetCapacity = 2) {
        geo = &Add("GeoDistance", "geo");
        Set(*geo, "Output_Haversine", spherical ? "true" : "false");
        reference = &Source("reference", DODO::TypeFloat64, referenceCapacity);
        target = &Source("target", DODO::TypeFloat64, targetCapacity);
        Connect(*reference, *geo, "ref_geoPoint");
        Connect(*target, *geo, "target_geoPoint");
        karney = &Probe(*geo, "distanceXY_Karney");
        if (spherical) haversine = &Probe(*geo, "distanceXY_Haversine");
    }
    void WriteReference(const Position& p, std::int64_t timestamp = 1) {
        ASSERT_TRUE(reference->Write(timestamp, std::vector<double>{p.latitude, p.longitude}));
    }
    void WriteTarget(const Position& p, std::int64_t timestamp = 1) {
        ASSERT_TRUE(target->Write(timestamp, std::vector<double>{p.latitude, p.longitude}));
    }
    // The values written on an output, one per step.
    static std::vector<double> Distances(const dozeru::HostProbe& probe) {
        std::vector<double> distances;
        for (const auto& sample : probe.Samples()) {
            EXPECT_EQ(sample.vectorSize, 1);
            distances.push_back(sample.Value<double>(0));
        }
        return distances;
    }

    DODOComponent* geo = nullptr;
    dozeru::HostSource* reference = nullptr;
    dozeru::HostSource* target = nullptr;
    dozeru::HostProbe* karney = nullptr;
    dozeru::HostProbe* haversine = nullptr;
};

// Columns: what the pair tests, reference, target, then the expected distances in metres from
// GeographicLib 2.1.2's `GeodSolve -i -p 9` on WGS84 (ellipsoid) and with `-e 6371008.771 0`
// (sphere).
// Tolerances: ellipsoid 1e-6 m, as the solver runs the same algorithm and prints to 1 nm.
// Sphere 2e-3 m: the law of cosines loses about R·ε/θ to rounding near θ = 0 (0.8 mm at 7 m
// apart), far less elsewhere.
struct DistanceCase {
    const char* what;
    Position reference;
    Position target;
    double ellipsoidal;
    double spherical;
};

void PrintTo(const DistanceCase& c, std::ostream* out) {
    *out << c.what << ": " << c.reference << " to " << c.target;
}

constexpr double kEllipsoidTolerance = 1e-6;
constexpr double kSphereTolerance = 2e-3;

class GeoDistanceCases : public GeoDistanceDiagram, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(GeoDistanceCases, MatchesGeographicLibsSolverOnEllipsoidAndSphere) {
    const DistanceCase& c = GetParam();
    Build(true);
    engine.Start();
    WriteReference(c.reference);
    WriteTarget(c.target);
    Expect(*karney, 1);
    Expect(*haversine, 1);
    EXPECT_NEAR(karney->Samples()[0].Value<double>(0), c.ellipsoidal, kEllipsoidTolerance);
    EXPECT_NEAR(haversine->Samples()[0].Value<double>(0), c.spherical, kSphereTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    SolverTable, GeoDistanceCases,
    ::testing::Values(
        DistanceCase{"short", {52.5200, 13.4050}, {52.5163, 13.3777}, 1898.371815116, 1892.471481084},
        DistanceCase{"seven metres", {48.8566, 2.3522}, {48.8566, 2.3523}, 7.338162482, 7.316034247},
        DistanceCase{"long", {40.6413, -73.7781}, {1.3644, 103.9915}, 15346880.806500005, 15338818.501776658},
        DistanceCase{"long", {-33.9461, 151.1772}, {51.4700, -0.4543}, 17015614.266749583, 17020261.744222384},
        // Value 0 is the latitude: a degree along the equator and along the meridian differ.
        DistanceCase{"equator degree", {0, 0}, {0, 1}, 111319.490793274, 111195.079727387},
        DistanceCase{"meridian degree", {0, 0}, {1, 0}, 110574.388557799, 111195.079727387},
        DistanceCase{"antipodal-near", {0, 0}, {0.5, 179.5}, 19936288.578965314, 19936488.055007640},
        DistanceCase{"antipodal-near", {-30, 0}, {29.9, 179.8}, 19989832.827609532, 19992866.943582930},
        DistanceCase{"antipodal-near", {0, 0}, {0, 179.9}, 20003008.421509411, 20003994.842956997},
        // The rounded cosine of this pair falls below -1.
        DistanceCase{"antipodal", {-30.75, -169.5}, {30.75, 10.5}, 20003931.458625447, 20015114.350929737},
        DistanceCase{"pole to pole", {90, 0}, {-90, 0}, 20003931.458625447, 20015114.350929737},
        DistanceCase{"across the north pole", {89.9, 0}, {89.9, 180}, 22338.795682520, 22239.015945476},
        DistanceCase{"across the south pole", {-89.5, 45}, {-89.5, -135}, 111693.950896553, 111195.079727387},
        DistanceCase{"equator to pole", {0, 0}, {90, 0}, 10001965.729312724, 10007557.175464869},
        // Longitudes are taken as given: 400° is 40°.
        DistanceCase{"longitude past 360", {10, 20}, {30, 400}, 3035728.956905633, 3040607.004087243}));

// Positions used as both reference and target. Both distances are exactly 0. The rounded
// spherical cosine of identical points is 1, one unit above (acos would have no value: about 1
// position in 27), or one or two units below (acos would give 9.5 to 13.4 cm); each kind is here.
class GeoDistanceIdentical : public GeoDistanceDiagram, public ::testing::WithParamInterface<Position> {};

TEST_P(GeoDistanceIdentical, GivesZeroOnBothOutputs) {
    Build(true);
    engine.Start();
    WriteReference(GetParam());
    WriteTarget(GetParam());
    Expect(*karney, 1);
    Expect(*haversine, 1);
    EXPECT_EQ(karney->Samples()[0].Value<double>(0), 0.0);
    EXPECT_EQ(haversine->Samples()[0].Value<double>(0), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Positions, GeoDistanceIdentical,
                         ::testing::Values(Position{0, 0}, Position{26.70, -0.90}, Position{90, 0}, Position{-90, 180},
                                           // The cosine rounds above 1.
                                           Position{-3.56, -47.48}, Position{3.56, -36.52}, Position{-35.54, -72.26},
                                           // The cosine rounds below 1.
                                           Position{52.52, 13.405}, Position{48.8566, 2.3522}));

TEST_F(GeoDistanceDiagram, SphericalDegreeIsOneDegreeOfArcEitherWay) {
    Build(true);
    engine.Start();
    for (const Position& p : {Position{0, 1}, Position{1, 0}}) {
        WriteReference({0, 0});
        WriteTarget(p);
    }
    Expect(*haversine, 2);
    for (double distance : Distances(*haversine)) EXPECT_NEAR(distance, kSphereRadius * M_PI / 180, 1e-6);
}

TEST_F(GeoDistanceDiagram, PairsElementsInArrivalOrderAndStampsBothOutputsWithTheTarget) {
    Build(true);
    engine.Start();
    WriteTarget({0, 1}, 1000);
    WriteTarget({0, 2}, 2000);
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    EXPECT_EQ(karney->Count(), 0u) << "no step without a reference";
    WriteReference({0, 0}, 7);
    WriteReference({0, 1}, 9);
    Expect(*karney, 2);
    Expect(*haversine, 2);
    const double degree = kSphereRadius * M_PI / 180;
    const std::vector<double> spherical = Distances(*haversine);
    ASSERT_EQ(spherical.size(), 2u);
    EXPECT_NEAR(spherical[0], degree, 1e-6) << "(0,0) to (0,1)";
    EXPECT_NEAR(spherical[1], degree, 1e-6) << "(0,1) to (0,2)";
    for (const dozeru::HostProbe* probe : {karney, haversine}) {
        const auto samples = probe->Samples();
        EXPECT_EQ(samples[0].timestamp, 1000) << probe->Name();
        EXPECT_EQ(samples[1].timestamp, 2000) << probe->Name();
    }
}

TEST_F(GeoDistanceDiagram, SphericalOutputExistsOnlyWhileAskedForBeforeStart) {
    geo = &Add("GeoDistance", "geo");
    EXPECT_EQ(geo->Definition().outputCount, 1);
    EXPECT_EQ(geo->Outputs().size(), 1u);
    EXPECT_EQ(geo->FindOutput("distanceXY_Haversine"), nullptr);
    Set(*geo, "Output_Haversine", "true");
    EXPECT_NE(geo->FindOutput("distanceXY_Haversine"), nullptr);
    EXPECT_EQ(geo->Outputs().size(), 2u);
    Set(*geo, "Output_Haversine", "false");
    EXPECT_EQ(geo->FindOutput("distanceXY_Haversine"), nullptr);
    EXPECT_EQ(geo->Outputs().size(), 1u);
}

TEST_F(GeoDistanceDiagram, WithoutTheSphericalOutputEachStepWritesTheEllipsoidalDistance) {
    Build(false);
    engine.Start();
    WriteReference({0, 0});
    WriteTarget({0, 1});
    Expect(*karney, 1);
    EXPECT_NEAR(karney->Samples()[0].Value<double>(0), 111319.490793274, kEllipsoidTolerance);
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
}

TEST_F(GeoDistanceDiagram, NaNAndOutOfRangeAnglesPassThrough) {
    Build(true);
    engine.Start();
    WriteReference({kNaN, 0});
    WriteTarget({0, 0});
    WriteReference({100, 0});  // on the sphere, 100° of latitude is 80° beyond the pole
    WriteTarget({0, 0});
    WriteReference({0, 0});
    WriteTarget({0, kNaN});
    WriteReference({0, 0});
    WriteTarget({0, 1});
    Expect(*karney, 4);
    Expect(*haversine, 4);
    const std::vector<double> ellipsoidal = Distances(*karney);
    const std::vector<double> spherical = Distances(*haversine);
    EXPECT_TRUE(std::isnan(ellipsoidal[0]));
    EXPECT_TRUE(std::isnan(spherical[0]));
    EXPECT_TRUE(std::isnan(ellipsoidal[1])) << "GeographicLib has no latitude beyond ±90°";
    EXPECT_NEAR(spherical[1], kSphereRadius * 100 * M_PI / 180, kSphereTolerance);
    EXPECT_TRUE(std::isnan(ellipsoidal[2]));
    EXPECT_TRUE(std::isnan(spherical[2]));
    EXPECT_NEAR(ellipsoidal[3], 111319.490793274, kEllipsoidTolerance) << "later steps are unaffected";
    EXPECT_TRUE(engine.ComponentsEndedInError().empty());
}

// Columns: capacity of the reference elements and of the target elements (one of them holds one value).
struct ShortPositionCase {
    std::int32_t referenceCapacity;
    std::int32_t targetCapacity;
};

void PrintTo(const ShortPositionCase& c, std::ostream* out) {
    *out << "reference capacity " << c.referenceCapacity << ", target capacity " << c.targetCapacity;
}

class GeoDistanceShortPosition : public GeoDistanceDiagram, public ::testing::WithParamInterface<ShortPositionCase> {};

TEST_P(GeoDistanceShortPosition, FailsTheValueAccessAndStops) {
    Build(true, GetParam().referenceCapacity, GetParam().targetCapacity);
    engine.Start();
    const std::vector<double> latitudeOnly{45};
    const std::vector<double> both{45, 7};
    ASSERT_TRUE(reference->Write(1, GetParam().referenceCapacity == 1 ? latitudeOnly : both));
    ASSERT_TRUE(target->Write(1, GetParam().targetCapacity == 1 ? latitudeOnly : both));
    ASSERT_TRUE(engine.WaitUntilIdle(Timeout));
    EXPECT_EQ(engine.ComponentsEndedInError(), std::vector<std::string>{"geo"});
    EXPECT_TRUE(log.Contains(DODO::ReportErrorLevel,
                             "Element index is out of bounds. [elementIndex:1] >= [bufferElementCapacity:1]"));
    EXPECT_EQ(karney->Count(), 0u);
    EXPECT_EQ(haversine->Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(OneValue, GeoDistanceShortPosition,
                         ::testing::Values(ShortPositionCase{1, 2}, ShortPositionCase{2, 1}));

}  // namespace
