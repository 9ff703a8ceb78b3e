/*
 * Loads a module package from a shared library and keeps the library open for the Package's
 * lifetime. The constructor requires both entry points, hands the package the host interface
 * version and the Kernel table, and refuses a nonzero answer. It then reads the package's
 * component definitions, which Find searches by model name.
 */
#include "DozeruPackage.h"

#include "DODODefinitions.h"
#include "DODOModuleRegistry.h"
#include "DozeruEngine.h"
#include "platform/SharedLibrary.h"

namespace dozeru {

namespace {
using PckInit = int (*)(std::int32_t, const DODOKernelInterface*);
using GetModulesDefStruct = int (*)(DODOComponentDefinition**);

// Has static storage, so the pointer given to DODOPckInit stays valid after the constructor
// returns.
const DODOKernelInterface Kernel{DODO::HostInterfaceVersion, "dozeru"};
}  // namespace

Package::Package(const std::string& path) : m_path(path) {
    std::string error;
    m_library = std::make_unique<platform::SharedLibrary>(platform::SharedLibrary::Open(path, error));
    if (!m_library->IsOpen()) throw HostError("cannot load package " + path + ": " + error);
    auto init = reinterpret_cast<PckInit>(m_library->Symbol("DODOPckInit"));
    auto list = reinterpret_cast<GetModulesDefStruct>(m_library->Symbol("DODOGetModulesDefStruct"));
    if (init == nullptr || list == nullptr)
        throw HostError("cannot load package " + path + ": it has no DODOPckInit or DODOGetModulesDefStruct");
    if (init(DODO::HostInterfaceVersion, &Kernel) != 0)
        throw HostError("cannot load package " + path + ": it refuses host interface version " +
                        std::to_string(DODO::HostInterfaceVersion));
    // Two calls: with null the function returns the definition count, e.g. 3, and the second call
    // fills the 3 pointer slots sized here.
    m_definitions.resize(static_cast<std::size_t>(list(nullptr)));
    list(m_definitions.data());
}

Package::~Package() = default;

// Linear search returning the first definition whose name matches, or null when none does.
DODOComponentDefinition* Package::Find(const std::string& modelName) const {
    for (DODOComponentDefinition* definition : m_definitions)
        if (modelName == definition->name) return definition;
    return nullptr;
}

}  // namespace dozeru
