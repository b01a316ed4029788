// UTF-8, strictly: what a window's text input and title and the console
// fonts' Unicode tables are written in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character that starts at `at`, which then moves past it; false where
// the bytes there are no well-formed character (overlong, surrogate, past
// U+10FFFF, cut short).
bool nextUtf8(std::string_view text, size_t& at, char32_t& ch);
void appendUtf8(std::string& out, char32_t ch);
