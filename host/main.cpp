// dozeru: the command-line host. Lists the models of a package.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <iostream>
#include <string>

#include "DozeruEngine.h"
#include "DozeruPackage.h"
#include "ModelListing.h"

namespace {

const char* const Usage =
    "usage: dozeru list [--package PATH]\n"
    "       dozeru --help\n"
    "\n"
    "  list   print every component model of the package: inputs, outputs, properties,\n"
    "         threading mask and version\n"
    "\n"
    "  --package PATH   the package to load (default: the Pellmora package built beside dozeru)\n";

// The package built beside this executable: <build>/package/libPellmora.so.
std::string DefaultPackagePath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "libPellmora.so";
    std::string exe(path, static_cast<std::size_t>(length));
    const std::string hostDir = exe.substr(0, exe.find_last_of('/'));
    return hostDir.substr(0, hostDir.find_last_of('/')) + "/package/libPellmora.so";
}

int List(int argc, char** argv) {
    std::string packagePath = DefaultPackagePath();
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--package") == 0 && i + 1 < argc) {
            packagePath = argv[++i];
        } else {
            std::cerr << "dozeru list: unexpected argument \"" << argv[i] << "\"\n" << Usage;
            return 2;
        }
    }
    try {
        dozeru::Package package(packagePath);
        dozeru::PrintModels(package, std::cout);
    } catch (const dozeru::HostError& e) {
        std::cerr << "dozeru: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::cout << Usage;
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "list") == 0) return List(argc, argv);
    std::cerr << "dozeru: unknown command \"" << argv[1] << "\"\n" << Usage;
    return 2;
}
