/*
 * Builds the default package path as Pellmora.dll beside the running executable, converted from
 * the wide path to UTF-8.
 */
#include <windows.h>

#include "DefaultPackage.h"
#include "platform/WindowsText.h"

namespace dozeru {

std::string DefaultPackagePath() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so the bare DLL name is used instead.
    if (length == 0 || length == MAX_PATH) return "Pellmora.dll";
    const std::wstring exe(path, length);
    // With no separator, npos + 1 wraps to 0, which leaves just "Pellmora.dll".
    return platform::Utf8FromWide(exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"Pellmora.dll");
}

const char* DefaultPackagePlace() { return "Pellmora.dll from its own folder"; }

}  // namespace dozeru
