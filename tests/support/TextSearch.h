#pragma once
// Counting a fragment in captured output, for messages that must appear exactly once.

#include <cstddef>
#include <string>

namespace pellmora::test {

// Occurrences of `fragment` in `text`, overlapping ones included.
inline std::size_t Occurrences(const std::string& text, const std::string& fragment) {
    std::size_t count = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
    return count;
}

}  // namespace pellmora::test
