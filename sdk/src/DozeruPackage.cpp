#include "DozeruPackage.h"

#include <dlfcn.h>

#include "DODODefinitions.h"
#include "DODOModuleRegistry.h"
#include "DozeruEngine.h"

namespace dozeru {

namespace {
using PckInit = int (*)(std::int32_t, const DODOKernelInterface*);
using GetModulesDefStruct = int (*)(DODOComponentDefinition**);

const DODOKernelInterface Kernel{DODO::HostInterfaceVersion, "dozeru"};

std::string LastDlError() {
    const char* error = dlerror();
    return error ? error : "unknown error";
}
}  // namespace

Package::Package(const std::string& path) : m_path(path) {
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) throw HostError("cannot load package " + path + ": " + LastDlError());
    auto init = reinterpret_cast<PckInit>(dlsym(m_handle, "DODOPckInit"));
    auto list = reinterpret_cast<GetModulesDefStruct>(dlsym(m_handle, "DODOGetModulesDefStruct"));
    if (init == nullptr || list == nullptr) {
        dlclose(m_handle);
        throw HostError("cannot load package " + path + ": it has no DODOPckInit or DODOGetModulesDefStruct");
    }
    if (init(DODO::HostInterfaceVersion, &Kernel) != 0) {
        dlclose(m_handle);
        throw HostError("cannot load package " + path + ": it refuses host interface version " +
                        std::to_string(DODO::HostInterfaceVersion));
    }
    m_definitions.resize(static_cast<std::size_t>(list(nullptr)));
    list(m_definitions.data());
}

Package::~Package() { dlclose(m_handle); }

DODOComponentDefinition* Package::Find(const std::string& modelName) const {
    for (DODOComponentDefinition* definition : m_definitions)
        if (modelName == definition->name) return definition;
    return nullptr;
}

}  // namespace dozeru
