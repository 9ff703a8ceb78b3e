#pragma once
// Outside text (diagram words, property values, data fields) as messages echo it: readable on
// one line, whatever bytes it holds, and short whatever its length.

#include <cstddef>
#include <string>
#include <string_view>

namespace dozeru {

// Characters of an echo kept before it is cut.
constexpr std::size_t EchoLimit = 80;

// `text` with control characters, DEL and bytes that are not part of valid UTF-8 written as
// \xHH (a backslash as \\), so that a NUL or a binary byte neither cuts nor garbles the
// message; past EchoLimit characters it is cut and ends in "... (N bytes)".
std::string Echoed(std::string_view text);

// Echoed(text) in double quotes.
std::string Quoted(std::string_view text);

}  // namespace dozeru
