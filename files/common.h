// Inside the file layer: what every system's file layer shares, written once
// in common.cpp, with no system call in it. The editor uses files.h.
#pragma once

#include <cstdint>
#include <functional>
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

// The hash kept for a file's bytes (FNV-1a, 64 bits), taken chunk by chunk
// from hashStart on.
uint64_t hashBytes(std::string_view bytes, uint64_t hash = hashStart);

// Whether the file is as it was last seen: the same state, or only its
// change time moved (a change of mode, owner, links or attributes does
// that) and its bytes, which readAll reads on demand, hash as they did.
// A same-size rewrite whose modification time was put back (cp -p,
// touch -r) moves the change time and the bytes.
bool unchangedSince(const FileIdentity& was, const FileIdentity& now,
                    const std::function<bool(std::string& bytes)>& readAll);
