// What every system's file layer shares: the directory search's wildcards and
// its answers in order, and what tells two states of a file apart.
#include "files/common.h"

#include <algorithm>

namespace {

// One search at a time for the whole program: startListing replaces these names, so a search begun
// inside another's loop ends the outer one.
std::vector<std::string> listing;  // the current search's names, sorted
size_t listingNext = 0;

}  // namespace

// Greedy match that remembers only the latest "*". For "*.rdl" and "a.r.rdl" the star first takes
// "a", fails at the second dot, and grows until it holds "a.r".
bool matchesPattern(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || upperAscii(pattern[p]) == upperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The latest star takes one more character, and the pattern after it is tried afresh
            // from there.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left over match an empty run; anything else left means the name was too short.
    return p == pattern.size();
}

std::string startListing(std::vector<std::string> names) {
    listing = std::move(names);
    // Sorted by byte value, so upper-case names come before lower-case ones.
    std::sort(listing.begin(), listing.end());
    listingNext = 0;
    return findNextFile();
}

std::string findNextFile() {
    if (listingNext >= listing.size()) return "";
    return listing[listingNext++];
}

namespace {

// All but the change time.
bool sameButChangeTime(const FileIdentity& a, const FileIdentity& b) {
    if (a.known != b.known || a.exists != b.exists) return false;
    // Two absent files are equal whatever their other fields hold.
    return !a.exists || (a.device == b.device && a.inode == b.inode && a.size == b.size &&
                         a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds);
}

}  // namespace

bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return sameButChangeTime(a, b) &&
           (!a.exists || (a.changedSeconds == b.changedSeconds && a.changedNanoseconds == b.changedNanoseconds));
}

uint64_t hashBytes(std::string_view bytes, uint64_t hash) {
    // The product wraps modulo 2^64. Passing one chunk's result as the next call's hash gives the
    // hash of the joined bytes.
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

bool unchangedSince(const FileIdentity& was, const FileIdentity& now,
                    const std::function<bool(std::string& bytes)>& readAll) {
    if (sameIdentity(was, now)) return true;
    // The file is read only when the change time alone differs and there is a hash to compare
    // with.
    if (!sameButChangeTime(was, now) || !was.hashed) return false;
    std::string bytes;
    return readAll(bytes) && static_cast<int64_t>(bytes.size()) == was.size && hashBytes(bytes) == was.contentHash;
}

std::string saveTextFile(const std::string& path, std::string_view bytes) {
    SaveRecord record;
    return saveTextFile(path, bytes, record);
}

std::string shownPath(const std::string& folder, const std::string& name) {
    if (pathIsAbsolute(name)) return name;
    std::string place = folder.empty() ? currentDirectory() : folder;
    if (place.empty()) return name;
    std::string shown = shownSystemPath(place);
    // A folder already ending in a separator, such as "/", gets no second one.
    if (shown.back() != '/' && shown.back() != pathSeparator) shown += pathSeparator;
    return shown + name;
}
