/*
 * Converts between UTF-8 bytes and code points, one character at a time; the decoder validates its
 * input, while the encoder relies on its caller for a valid code point.
 */
#include "console/utf8.h"

bool nextUtf8(std::string_view text, size_t& at, char32_t& ch) {
    if (at >= text.size()) return false;
    auto byte = static_cast<unsigned char>(text[at]);
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so they get 0
    // like stray continuation bytes.
    size_t length = byte < 0x80                    ? 1
                    : byte >= 0xC2 && byte <= 0xDF ? 2
                    : byte >= 0xE0 && byte <= 0xEF ? 3
                    : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size()) return false;
    // The mask keeps the lead byte's payload: for E2 82 AC it is 0x0F, giving 2, and the loop ends
    // at 0x20AC.
    char32_t value = length == 1 ? byte : byte & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = value << 6 | (next & 0x3F);
    }
    // Indexed by length; E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    // Written only after every check, so a false return leaves both `ch` and `at` unchanged.
    ch = value;
    at += length;
    return true;
}

void appendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        // The shift binds before the OR: U+00E9 gives C3, then A9.
        out += static_cast<char>(0xC0 | ch >> 6);
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | ch >> 12);
        out += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ch >> 18);
        out += static_cast<char>(0x80 | (ch >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}
