#pragma once
// Where `dozeru` finds the package when none is named: the Pellmora package of the same build.

#include <string>

namespace dozeru {

// Linux: <build>/package/libPellmora.so beside <build>/host/dozeru. Windows: Pellmora.dll in
// the folder of dozeru.exe.
std::string DefaultPackagePath();
// Where that is, in words, for a message: "package/libPellmora.so from the folder above its own".
const char* DefaultPackagePlace();

}  // namespace dozeru
