// The package as the host loads it: registration, definition records and marker texts.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <set>

#include "DODOModuleRegistry.h"
#include "PackageFixture.h"

namespace {

using pellmora::test::ThePackage;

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
        EXPECT_TRUE(names.insert(definition->name).second) << "model names are unique";
        EXPECT_STREQ(definition->version, "1.0");
        EXPECT_EQ(definition->priority, 128);
        EXPECT_TRUE(definition->threadedDefault);
        EXPECT_TRUE(definition->threadingMask == 1 || definition->threadingMask == 3);
        EXPECT_NE(definition->factory, nullptr);
    }
}

TEST(PackageRegistry, MarkerTextsAreInTheLibrarysConstantData) {
    std::ifstream file(PELLMORA_PACKAGE_PATH, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (const DODOComponentDefinition* definition : ThePackage().Definitions()) {
        const std::string marker = std::string("$!DODO_MODULE!DODOComponent!") + definition->name + "!$!1.0!$";
        EXPECT_NE(bytes.find(marker), std::string::npos) << marker;
    }
}

class EveryModel : public pellmora::test::DiagramTest {};

TEST_F(EveryModel, HasTheStandardPropertiesAfterConstruction) {
    for (const DODOComponentDefinition* definition : ThePackage().Definitions()) {
        SCOPED_TRACE(definition->name);
        DODOComponent& component = engine.AddComponent(*const_cast<DODOComponentDefinition*>(definition),
                                                        std::string("c") + std::to_string(engine.Components().size()));
        EXPECT_TRUE(component.GetPropertyValue<bool>("threaded"));
        EXPECT_EQ(component.GetPropertyValue<long>("priority"), 128);
        EXPECT_EQ(component.GetPropertyValue<DODOStackedString<40>>("componentModelVersion"), "1.0");
    }
}

// The entry points as a host calls them: the version check, then the count and the list.
TEST(PackageEntryPoints, CheckTheHostVersionAndListTheDefinitions) {
    void* handle = dlopen(PELLMORA_PACKAGE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto init = reinterpret_cast<int (*)(std::int32_t, const DODOKernelInterface*)>(dlsym(handle, "DODOPckInit"));
    auto list = reinterpret_cast<int (*)(DODOComponentDefinition**)>(dlsym(handle, "DODOGetModulesDefStruct"));
    ASSERT_TRUE(init && list);
    const DODOKernelInterface kernel{DODO::HostInterfaceVersion, "test"};
    EXPECT_EQ(init(DODO::HostInterfaceVersion + 1, &kernel), -1);
    EXPECT_EQ(init(DODO::HostInterfaceVersion, &kernel), 0);
    const int count = list(nullptr);
    std::vector<DODOComponentDefinition*> definitions(static_cast<std::size_t>(count));
    EXPECT_EQ(list(definitions.data()), count);
    std::vector<std::string> names;
    for (const DODOComponentDefinition* definition : definitions) names.push_back(definition->name);
    std::vector<std::string> loaded;
    for (const DODOComponentDefinition* definition : ThePackage().Definitions()) loaded.push_back(definition->name);
    EXPECT_EQ(names, loaded);
    dlclose(handle);
}

TEST(PackageLoading, AFileThatIsNoPackageGivesAClearError) {
    try {
        dozeru::Package package(PELLMORA_TEST_DATA_DIR "/no_such_package.so");
        FAIL() << "loaded";
    } catch (const dozeru::HostError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load package"), std::string::npos);
    }
}

}  // namespace
