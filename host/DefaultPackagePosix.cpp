/*
 * Builds the default package path from the running executable's own path, read through
 * /proc/self/exe, by going two folders up.
 */
#include <unistd.h>

#include <climits>

#include "DefaultPackage.h"

namespace dozeru {

std::string DefaultPackagePath() {
    char path[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length; if the
    // link can't be read, the bare library name is returned.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "libPellmora.so";
    std::string exe(path, static_cast<std::size_t>(length));
    const std::string hostDir = exe.substr(0, exe.find_last_of('/'));
    // For example, "/b/host/dozeru" gives hostDir "/b/host" and then "/b/package/libPellmora.so".
    return hostDir.substr(0, hostDir.find_last_of('/')) + "/package/libPellmora.so";
}

const char* DefaultPackagePlace() { return "package/libPellmora.so from the folder above its own"; }

}  // namespace dozeru
