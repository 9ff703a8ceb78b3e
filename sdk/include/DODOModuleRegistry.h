#pragma once
// Module registry of a package and its two entry points. This part is linked statically into
// every package: each component source file registers its model at load through
// DODO_REGISTER_COMPONENT, and the host asks the package for its definitions.

#include <cstdint>

struct DODOComponentDefinition;

using DODOModuleFactory = void* (*)();
using DODOModuleHook = void (*)();

// One registry entry: a class name filed in a group, with its payload (the component definition).
class DODOModuleDefinition {
public:
    // Files the definition in its group, creating the group on first use. A class name already
    // in the group throws std::runtime_error "Module <name> already referenced in the category <group>\n".
    DODOModuleDefinition(const char* className, const char* groupName, DODOModuleFactory factory, void* payload,
                         DODOModuleHook initialiser, DODOModuleHook finaliser);
    DODOModuleDefinition(const DODOModuleDefinition&) = delete;
    DODOModuleDefinition& operator=(const DODOModuleDefinition&) = delete;

    const char* ClassName() const { return m_className; }
    const char* GroupName() const { return m_groupName; }
    void* Payload() const { return m_payload; }

private:
    const char* m_className;
    const char* m_groupName;
    DODOModuleFactory m_factory;
    void* m_payload;
    DODOModuleHook m_initialiser;
    DODOModuleHook m_finaliser;
};

// What the host hands a package at DODOPckInit.
struct DODOKernelInterface {
    std::int32_t interfaceVersion;
    const char* hostName;
};

namespace DODO {

// Version of the interface between host and package; DODOPckInit refuses any other.
constexpr std::int32_t HostInterfaceVersion = 1;

// Number of definitions registered in a group of this package (0 for an unknown group).
int RegisteredModuleCount(const char* groupName);

// The kernel interface kept by DODOPckInit; null before it ran.
const DODOKernelInterface* PackageKernel();

}  // namespace DODO

extern "C" {
// Checks the host interface version and keeps the kernel interface. Returns 0, or -1 when the
// version differs (the package then must not be used).
int DODOPckInit(std::int32_t hostInterfaceVersion, const DODOKernelInterface* kernel);

// The definition records of the group "DODOComponent": with a null list, their number; else
// fills list (room for that number) in registration order and returns the number.
int DODOGetModulesDefStruct(DODOComponentDefinition** list);
}

// Registers a component class under its class name in the group "DODOComponent" and keeps the
// marker text "$!DODO_MODULE!DODOComponent!<model>!$!<version>!$" in the library's constant data.
#define DODO_REGISTER_COMPONENT(ClassName, ModelName, Version)                                           \
    class __NewModuleDeclarationClass##ClassName {                                                       \
    public:                                                                                              \
        static DODOModuleDefinition* moduleDefinition;                                                   \
        static const char* moduleDescr;                                                                  \
    };                                                                                                   \
    DODOModuleDefinition* __NewModuleDeclarationClass##ClassName::moduleDefinition =                     \
        new DODOModuleDefinition(#ClassName, "DODOComponent", nullptr, &ClassName::s_componentDefinition, \
                                 nullptr, nullptr);                                                      \
    const char* __NewModuleDeclarationClass##ClassName::moduleDescr =                                    \
        "$!DODO_MODULE!DODOComponent!" ModelName "!$!" Version "!$";
