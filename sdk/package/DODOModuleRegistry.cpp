// The registry of one package and its entry points. Linked statically into the package; only
// the two entry points are exported.
#include "DODOModuleRegistry.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DODODefinitions.h"
#include "PackageExport.h"

namespace {

struct Group {
    std::string name;
    std::vector<std::unique_ptr<DODOModuleDefinition>> modules;  // registration order
};

// Created on first use, so that registrations from any source file's static initialiser find
// it; its entries are released when the package is unloaded.
std::vector<Group>& Groups() {
    static std::vector<Group> groups;
    return groups;
}

Group* FindGroup(const char* name) {
    for (Group& group : Groups())
        if (group.name == name) return &group;
    return nullptr;
}

const DODOKernelInterface* g_kernel = nullptr;

}  // namespace

DODOModuleDefinition::DODOModuleDefinition(const char* className, const char* groupName, DODOModuleFactory factory,
                                           void* payload, DODOModuleHook initialiser, DODOModuleHook finaliser)
    : m_className(className),
      m_groupName(groupName),
      m_factory(factory),
      m_payload(payload),
      m_initialiser(initialiser),
      m_finaliser(finaliser) {
    Group* group = FindGroup(groupName);
    if (group == nullptr) {
        Groups().push_back(Group{groupName, {}});
        group = &Groups().back();
    }
    for (const auto& module : group->modules) {
        if (std::strcmp(module->ClassName(), className) == 0) {
            char text[512];
            std::snprintf(text, sizeof text, "Module %s already referenced in the category %s\n", className, groupName);
            throw std::runtime_error(text);
        }
    }
    group->modules.emplace_back(this);  // the registry owns the entry from here on
}

namespace DODO {

int RegisteredModuleCount(const char* groupName) {
    const Group* group = FindGroup(groupName);
    return group ? static_cast<int>(group->modules.size()) : 0;
}

const DODOKernelInterface* PackageKernel() { return g_kernel; }

}  // namespace DODO

extern "C" DODO_PACKAGE_EXPORT int DODOPckInit(std::int32_t hostInterfaceVersion, const DODOKernelInterface* kernel) {
    if (hostInterfaceVersion != DODO::HostInterfaceVersion) return -1;
    g_kernel = kernel;
    return 0;
}

extern "C" DODO_PACKAGE_EXPORT int DODOGetModulesDefStruct(DODOComponentDefinition** list) {
    const Group* group = FindGroup("DODOComponent");
    if (group == nullptr) return 0;
    if (list != nullptr) {
        for (std::size_t i = 0; i < group->modules.size(); ++i)
            list[i] = static_cast<DODOComponentDefinition*>(group->modules[i]->Payload());
    }
    return static_cast<int>(group->modules.size());
}
