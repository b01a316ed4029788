// The directory search, case-blind lookup and the messages of failed file
// operations.
#include "console/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// One search exists at a time: findFirstFile fills this list and findNextFile walks it through
// listingNext, so starting a new search discards what was left of the old one.
std::vector<std::string> listing;  // the current search's names, sorted
size_t listingNext = 0;

// Only ASCII letters fold; bytes above 127 must match exactly.
char upperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// DOS wildcards: "*" any run, "?" any one character, letter case ignored.
bool matchesPattern(std::string_view pattern, std::string_view name) {
    // One pass with a single fallback point: on a mismatch the latest star takes one more
    // character and matching resumes behind it. With "*.BAS" and "a.b.bas", the first point
    // matches at 1 and "b" at 2, then "A" fails against the second point; the star grows to "a.b"
    // and the rest fits.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || upperAscii(pattern[p]) == upperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so whatever pattern remains after trailing stars would need characters
    // that are not there.
    return p == pattern.size();
}

std::string joinPath(const std::string& dir, const std::string& name) {
    // An empty dir stands for the current directory and adds no "./", so relative names stay as
    // typed.
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

enum class Kind { directory, file, any };

bool isKind(const std::string& path, Kind kind) {
    struct stat st;
    // lstat looks at the link itself, so a dangling link counts as an entry; the other kinds
    // follow the link to what it names.
    if (kind == Kind::any) return lstat(path.c_str(), &st) == 0;
    if (stat(path.c_str(), &st) != 0) return false;
    return kind == Kind::directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// The entry of dir of that kind called name without regard to case: the
// exact name when it fits, else the first such entry in byte order. "" when
// there is none.
std::string findEntry(const std::string& dir, const std::string& name, Kind kind) {
    if (isKind(joinPath(dir, name), kind)) return name;
    DIR* handle = opendir(dir.empty() ? "." : dir.c_str());
    if (!handle) return "";
    std::string found;
    while (dirent* entry = readdir(handle)) {
        std::string_view candidate = entry->d_name;
        if (!sameIgnoringCase(candidate, name)) continue;
        // readdir promises no order, so the smallest match is kept; testing this first also spares
        // a stat for names that could not win.
        if (!found.empty() && candidate >= found) continue;
        if (isKind(joinPath(dir, std::string(candidate)), kind)) found = candidate;
    }
    closedir(handle);
    return found;
}

}  // namespace

std::string findFirstFile(const std::string& pattern) {
    listing.clear();
    listingNext = 0;
    DIR* dir = opendir(".");
    if (!dir) return "";
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' || !matchesPattern(pattern, name)) continue;
        bool ordinary = entry->d_type == DT_REG;
        // Only links and file systems without types need a stat: 10,000
        // names stay one pass over the directory.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            // With flags 0 the link is followed: a link to a regular file is listed, a dangling
            // one is not.
            ordinary = fstatat(dirfd(dir), name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (ordinary) listing.emplace_back(name);
    }
    closedir(dir);
    std::sort(listing.begin(), listing.end());
    return findNextFile();
}

std::string findNextFile() {
    if (listingNext >= listing.size()) return "";
    return listing[listingNext++];
}

std::string findDirectoryCaseBlind(const std::string& path) {
    // c_str() would stop at the NUL and look up a different, shorter path.
    if (path.find('\0') != std::string::npos) return "";
    std::string resolved = !path.empty() && path[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string component = path.substr(start, slash - start);
        // These are joined without a lookup, while empty components, from doubled or trailing
        // slashes, are skipped: "/Docs//Sub/" looks up only "Docs" and "Sub".
        if (component == "." || component == "..") {
            resolved = joinPath(resolved, component);
        } else if (!component.empty()) {
            std::string name = findEntry(resolved, component, Kind::directory);
            if (name.empty()) return "";
            resolved = joinPath(resolved, name);
        }
        start = slash + 1;
    }
    return resolved.empty() ? "." : resolved;
}

namespace {

std::string findCaseBlind(const std::string& path, Kind kind) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('\0') != std::string::npos) return "";
    // The slash stays in the directory part: for "/FOO" that gives "/", where an empty string
    // would resolve to the current directory.
    std::string dir = slash == std::string::npos ? "" : findDirectoryCaseBlind(path.substr(0, slash + 1));
    if (slash != std::string::npos && dir.empty()) return "";
    std::string found = findEntry(dir, name, kind);
    return found.empty() ? "" : joinPath(dir, found);
}

}  // namespace

std::string findFileCaseBlind(const std::string& path) { return findCaseBlind(path, Kind::file); }

std::string findAnyCaseBlind(const std::string& path) { return findCaseBlind(path, Kind::any); }

std::string fileErrorMessage(int error) {
    // The argument is an errno value, also one that a caller chose itself, such as EISDIR for
    // opening a directory.
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "Path not found";
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return "Bad file name";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return "Permission denied";
    case ENOSPC:
    case EDQUOT: return "Disk full";
    default: return std::strerror(error);
    }
}
