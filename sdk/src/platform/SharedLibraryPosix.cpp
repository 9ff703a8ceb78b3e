#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace dozeru::platform {

SharedLibrary SharedLibrary::Load(const std::string& path, std::string& error) {
    // dlopen searches the system's library path for a name without a slash: a bare name becomes
    // the path of the file in the current folder, the one that was checked.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        error = text ? text : "unknown error";
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::Symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

void SharedLibrary::Close() {
    if (m_handle != nullptr) dlclose(std::exchange(m_handle, nullptr));
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string PathOfLibraryContaining(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

std::string SharedLibraryFileName(const std::string& stem) { return "lib" + stem + ".so"; }

}  // namespace dozeru::platform
