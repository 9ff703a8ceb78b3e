// The package as the host loads it: registration, definition records and marker texts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "DODOModuleRegistry.h"
#include "PackageFixture.h"
#include "platform/SharedLibrary.h"

namespace {

using pellmora::test::ThePackage;

// Compares sets, so order and duplicates are not checked here; the next test checks that names are
// unique.
TEST(PackageRegistry, HoldsTheElevenModels) {
    std::set<std::string> names;
    for (const DODOComponentDefinition* definition : ThePackage().Definitions()) names.insert(definition->name);
    const std::set<std::string> expected = {
        "GaussianNoiseGenerator", "GeoDistance",        "MaxMinMeanforArray",   "MaxMinMeanforMultipleSignals", "NMEA_GNS_Decoder",
        "NMEA_RMC_Decoder",   "SineCosineGenerator",  "StaticImageGenerator",         "UnitDelay",
        "WitMortion_WT901B",  "YDLidarX2_Driver"};
    EXPECT_EQ(names, expected);
}

TEST(PackageRegistry, EveryRegisteredModelHasTheCommonDefinitionValues) {
    const auto& definitions = ThePackage().Definitions();
    ASSERT_FALSE(definitions.empty());
    std::set<std::string> names;
    for (const DODOComponentDefinition* definition : definitions) {
        SCOPED_TRACE(definition->name);
        // insert returns false as its second value for a name already seen.
        EXPECT_TRUE(names.insert(definition->name).second) << "model names are unique";
        EXPECT_STREQ(definition->version, "1.0");
        EXPECT_EQ(definition->priority, 128);
        EXPECT_TRUE(definition->threadedDefault);
        EXPECT_TRUE(definition->threadingMask == 1 || definition->threadingMask == 3);
        EXPECT_NE(definition->factory, nullptr);
    }
}

TEST(PackageRegistry, MarkerTextsAreInTheLibrarysConstantData) {
    // Reads the whole package file as raw bytes, so the markers are searched without loading the
    // file as a library.
    std::ifstream file(PELLMORA_PACKAGE_PATH, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (const DODOComponentDefinition* definition : ThePackage().Definitions()) {
        // Each marker puts the model name between fixed delimiters and ends with version 1.0.
        const std::string marker = std::string("$!DODO_MODULE!DODOComponent!") + definition->name + "!$!1.0!$";
        EXPECT_NE(bytes.find(marker), std::string::npos) << marker;
    }
}

class EveryModel : public pellmora::test::DiagramTest {};

TEST_F(EveryModel, HasTheStandardPropertiesAfterConstruction) {
    for (const DODOComponentDefinition* definition : ThePackage().Definitions()) {
        SCOPED_TRACE(definition->name);
        // AddComponent takes a mutable definition. The names c0, c1 and so on come from the
        // current component count, so each name is unique.
        DODOComponent& component = engine.AddComponent(*const_cast<DODOComponentDefinition*>(definition),
                                                        std::string("c") + std::to_string(engine.Components().size()));
        EXPECT_TRUE(component.GetPropertyValue<bool>("threaded"));
        EXPECT_EQ(component.GetPropertyValue<long>("priority"), 128);
        EXPECT_EQ(component.GetPropertyValue<DODOStackedString<40>>("componentModelVersion"), "1.0");
    }
}

// The entry points as a host calls them: the version check, then the count and the list.
TEST(PackageEntryPoints, CheckTheHostVersionAndListTheDefinitions) {
    std::string error;
    const auto library = dozeru::platform::SharedLibrary::Open(PELLMORA_PACKAGE_PATH, error);
    ASSERT_TRUE(library.IsOpen()) << error;
    auto init = reinterpret_cast<int (*)(std::int32_t, const DODOKernelInterface*)>(library.Symbol("DODOPckInit"));
    auto list = reinterpret_cast<int (*)(DODOComponentDefinition**)>(library.Symbol("DODOGetModulesDefStruct"));
    ASSERT_TRUE(init && list);
    const DODOKernelInterface kernel{DODO::HostInterfaceVersion, "test"};
    // A host version one above the expected one is refused with -1 and the exact version is
    // accepted with 0. The list is read only after init has succeeded.
    EXPECT_EQ(init(DODO::HostInterfaceVersion + 1, &kernel), -1);
    EXPECT_EQ(init(DODO::HostInterfaceVersion, &kernel), 0);
    // A null array asks only for the count. The second call fills an array of that size and must
    // return the same count.
    const int count = list(nullptr);
    std::vector<DODOComponentDefinition*> definitions(static_cast<std::size_t>(count));
    EXPECT_EQ(list(definitions.data()), count);
    std::vector<std::string> names;
    for (const DODOComponentDefinition* definition : definitions) names.push_back(definition->name);
    std::vector<std::string> loaded;
    for (const DODOComponentDefinition* definition : ThePackage().Definitions()) loaded.push_back(definition->name);
    // Comparing vectors also checks that the entry point lists the models in the same order as the
    // package the fixture loaded.
    EXPECT_EQ(names, loaded);
}

// Columns: the file given as package; the cause after "cannot load package PATH: " (empty: the
// system's own text, which differs between systems, and must not be empty).
TEST(PackageLoading, AFileThatIsNoPackageGivesAClearError) {
    // The file exists but is text, not a shared library.
    const std::string notALibrary = PELLMORA_SOURCE_DIR "/README.md";
    const struct {
        std::string path;
        std::string cause;
    } cases[] = {{PELLMORA_SOURCE_DIR "/no_such_package", ""},
                 {notALibrary, ""},
                 {DOZERU_LIBRARY_PATH, "it has no DODOPckInit or DODOGetModulesDefStruct"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            dozeru::Package package(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const dozeru::HostError& e) {
            const std::string prefix = "cannot load package " + c.path + ": ";
            const std::string text = e.what();
            // The message must start with the prefix; only the rest varies between cases.
            ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
            const std::string cause = text.substr(prefix.size());
            if (c.cause.empty()) {
                EXPECT_FALSE(cause.empty());
            } else {
                EXPECT_EQ(cause, c.cause);
            }
        }
    }
}

}  // namespace
