// Inside the file layer: what every system's file layer shares, written once
// in common.cpp, with no system call in it. The editor uses files.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"

// Names compare without regard to the case of ASCII letters only, as the
// DOS file system compared them.
inline char upperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }
inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// DOS wildcards: "*" any run, "?" any one character, letter case ignored.
bool matchesPattern(std::string_view pattern, std::string_view name);

// A directory search's answers, which findNextFile hands out in name order
// from the first on; returns that one ("" for none).
std::string startListing(std::vector<std::string> names);
