#pragma once
// A package loaded the way the host loads it: dlopen, DODOPckInit with the host interface
// version, then DODOGetModulesDefStruct for its component definitions.

#include <memory>
#include <string>
#include <vector>

struct DODOComponentDefinition;

namespace dozeru::platform {
class SharedLibrary;
}

namespace dozeru {

class Package {
public:
    // Throws HostError naming the path and the cause when the file cannot be loaded, lacks an
    // entry point, or refuses the host interface version.
    explicit Package(const std::string& path);
    ~Package();  // unloads the library; every component made from it must be gone
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    const std::string& Path() const { return m_path; }
    const std::vector<DODOComponentDefinition*>& Definitions() const { return m_definitions; }
    // The definition with this model name; null when the package has none.
    DODOComponentDefinition* Find(const std::string& modelName) const;

private:
    std::string m_path;
    std::unique_ptr<platform::SharedLibrary> m_library;
    std::vector<DODOComponentDefinition*> m_definitions;
};

}  // namespace dozeru
