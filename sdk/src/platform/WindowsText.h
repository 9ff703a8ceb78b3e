#pragma once
// Text conversions at the Win32 boundary: the host keeps UTF-8, Windows' wide calls take UTF-16.

#include <string>

namespace dozeru::platform {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// Windows' own text for a system error code (FormatMessageW), without the trailing line end;
// "error N" when the system has no text for it.
std::string SystemErrorText(unsigned long code);

}  // namespace dozeru::platform
