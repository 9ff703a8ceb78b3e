/*
 * Makes outside text printable on one line and bounded in length. Echoed walks the bytes once,
 * copying each valid UTF-8 sequence whole and escaping everything else unsafe. Each copied
 * sequence, escape or plain byte counts as one character toward EchoLimit.
 */
#include "EchoedText.h"

namespace dozeru {

namespace {

// Length of the valid UTF-8 sequence of two to four bytes at text[i], or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The second byte's range narrows with the lead byte: after 0xE0 it must be 0xA0..0xBF, which
    // rejects the overlong three-byte forms.
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Bounds are checked before any continuation byte is read, so a sequence cut off at the end of
    // the text yields 0.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string Echoed(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string echo;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size() && characters < EchoLimit) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes below 0x80 skip the UTF-8 check. A high byte that starts no valid sequence, such
        // as a lone 0xC3 at the end, falls through to the \xHH branch below.
        const std::size_t sequence = c >= 0x80 ? Utf8SequenceLength(text, i) : 0;
        if (sequence > 0) {
            echo.append(text.substr(i, sequence));
            i += sequence;
        } else if (c == '\\') {
            echo += "\\\\";
            ++i;
        } else if (c < 0x20 || c >= 0x7F) {
            echo += "\\x";
            echo += hex[c >> 4];
            echo += hex[c & 0xF];
            ++i;
        } else {
            echo += static_cast<char>(c);
            ++i;
        }
        ++characters;
    }
    // The count is of the whole input, not of the echo: 200 ASCII bytes give 80 characters then
    // "... (200 bytes)".
    if (i < text.size()) echo += "... (" + std::to_string(text.size()) + " bytes)";
    return echo;
}

std::string Quoted(std::string_view text) { return "\"" + Echoed(text) + "\""; }

}  // namespace dozeru
