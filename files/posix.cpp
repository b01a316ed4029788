// The file layer on POSIX systems: the directory search, case-blind lookup,
// the messages of failed file operations, text files read line by line
// whatever their line ends, and saves that never cost the previous file and
// keep what the file was (owner, group, mode, links and place). Every system
// call for files is here.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "files/files.h"

// ---- Directory search and lookup ----------------------------------------------

namespace {

std::vector<std::string> listing;  // the current search's names, sorted
size_t listingNext = 0;

char upperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// DOS wildcards: "*" any run, "?" any one character, letter case ignored.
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
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

enum class Kind { directory, file, any };

bool isKind(const std::string& path, Kind kind) {
    struct stat st;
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
    if (path.find('\0') != std::string::npos) return "";
    std::string resolved = !path.empty() && path[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string component = path.substr(start, slash - start);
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
    std::string dir = slash == std::string::npos ? "" : findDirectoryCaseBlind(path.substr(0, slash + 1));
    if (slash != std::string::npos && dir.empty()) return "";
    std::string found = findEntry(dir, name, kind);
    return found.empty() ? "" : joinPath(dir, found);
}

}  // namespace

std::string findFileCaseBlind(const std::string& path) { return findCaseBlind(path, Kind::file); }

std::string findAnyCaseBlind(const std::string& path) { return findCaseBlind(path, Kind::any); }

std::string fileErrorMessage(int error) {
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

// ---- Reading text files ----------------------------------------------------------

namespace {

constexpr size_t chunkSize = 64 * 1024;
// Shorter lines grow by doubling, which costs little at their size; a longer
// one has the rest of its length looked up (read twice) and is reserved once.
constexpr size_t lookAheadFrom = 1024 * 1024;
constexpr char ctrlZ = 26;

// The bytes that end a run of plain line text, as a table: one look per
// byte instead of four comparisons.
constexpr std::array<bool, 256> runEnders = [] {
    std::array<bool, 256> table{};
    for (char byte : {'\0', '\r', '\n', ctrlZ}) table[static_cast<unsigned char>(byte)] = true;
    return table;
}();

bool endsRun(char byte) { return runEnders[static_cast<unsigned char>(byte)]; }

// A read that an end signal may cut short; the signal then ends the program.
ssize_t readChunk(int fd, char* into, size_t size, off_t at, bool positioned) {
    for (;;) {
        checkInterrupt();
        ssize_t got = positioned ? pread(fd, into, size, at) : read(fd, into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Makes sure an unread byte waits in the buffer, unless the data is done.
bool fillBuffer(TextInput& file) {
    while (file.position >= file.filled) {
        if (file.ended) return false;
        ssize_t got = file.fd < 0 ? 0 : readChunk(file.fd, file.chunk.data(), file.chunk.size(), 0, false);
        if (got < 0) file.error = fileErrorMessage(errno);
        if (got <= 0) {
            file.ended = true;
            return false;
        }
        file.offset += got;
        file.data = file.chunk.data();
        file.position = 0;
        file.filled = static_cast<size_t>(got);
    }
    return true;
}

// The next byte that counts (NULs are dropped), left unread; false at the end.
bool peekByte(TextInput& file, char& byte) {
    while (fillBuffer(file)) {
        byte = file.data[file.position];
        if (byte == ctrlZ) {
            // Nothing after Ctrl-Z is read, however much follows.
            file.ended = true;
            file.position = file.filled;
            return false;
        }
        if (byte != 0) return true;
        ++file.position;
    }
    return false;
}

// A long line that runs on past the buffer: in a regular file its remaining
// length is looked up first, so that the line's memory is taken once at its
// size instead of growing by doubling (which needs up to twice as much).
// The bytes are read again afterwards, from the page cache.
void reserveRestOfLine(TextInput& file, std::string& line) {
    if (!file.regular) return;
    std::vector<char> ahead(chunkSize);
    size_t length = 0;
    for (off_t at = file.offset;;) {
        ssize_t got = readChunk(file.fd, ahead.data(), ahead.size(), at, true);
        if (got <= 0) break;
        size_t n = static_cast<size_t>(got);
        size_t i = 0;
        while (i < n && !endsRun(ahead[i])) ++i;
        length += i;
        // A NUL only interrupts the run; a line end or Ctrl-Z ends the line.
        while (i < n && ahead[i] == 0) {
            ++i;
            while (i < n && !endsRun(ahead[i])) ++i, ++length;
        }
        if (i < n) break;
        at += got;
    }
    line.reserve(line.size() + length);
}

}  // namespace

std::string openTextFile(TextInput& file, const std::string& path) {
    file = TextInput{};
    // An open that blocks (a file on a network, a leased file) is cut short
    // by an end signal as a read is.
    do {
        checkInterrupt();
        file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) return fileErrorMessage(errno);
    struct stat st;
    int failure = fstat(file.fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (failure != 0) {
        closeTextFile(file);
        return fileErrorMessage(failure);
    }
    file.regular = S_ISREG(st.st_mode);
    file.chunk.resize(chunkSize);
    file.data = file.chunk.data();
    return "";
}

void openTextBytes(TextInput& file, std::string_view bytes) {
    file = TextInput{};
    file.data = bytes.data();
    file.filled = bytes.size();
}

bool textFileEnded(TextInput& file) {
    char byte;
    return !peekByte(file, byte);
}

bool readTextLine(TextInput& file, std::string& line) {
    line.clear();
    char byte;
    if (!peekByte(file, byte)) return false;
    bool looked = false;
    while (fillBuffer(file)) {
        // Copy the plain run in one go: a line can be megabytes long.
        const char* start = file.data + file.position;
        const char* end = file.data + file.filled;
        const char* stop = start;
        while (stop < end && !endsRun(*stop)) ++stop;
        line.append(start, stop);
        file.position += static_cast<size_t>(stop - start);
        if (stop == end) {
            if (!looked && line.size() >= lookAheadFrom) {
                reserveRestOfLine(file, line);
                looked = true;
            }
            continue;
        }
        if (*stop == 0) {
            ++file.position;
        } else if (*stop == ctrlZ) {
            file.ended = true;
            file.position = file.filled;
            return true;
        } else {
            ++file.position;
            if (*stop == '\r' && peekByte(file, byte) && byte == '\n') ++file.position;
            return true;
        }
    }
    return true;
}

void closeTextFile(TextInput& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    file.chunk = {};
    file.data = nullptr;
    file.position = file.filled = 0;
    file.ended = true;
}

// ---- Saving ----------------------------------------------------------------------

namespace {

constexpr int temporaryAttempts = 100;
constexpr int linkLimit = 40;  // as the kernel's own limit on nested links

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Writes all of the bytes at the offset; 0 or the error. An interrupted
// write goes on: a save in progress completes.
int writeAll(int fd, std::string_view bytes, off_t at) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        if (wrote == 0) return ENOSPC;
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

// The file that a link names, followed to its end, also when that file does
// not exist yet (a save through a dangling link creates it).
std::string followLinks(std::string path) {
    for (int depth = 0; depth < linkLimit; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string to(PATH_MAX, '\0');
        ssize_t n = readlink(path.c_str(), to.data(), to.size());
        if (n <= 0) return path;
        to.resize(static_cast<size_t>(n));
        path = to[0] == '/' ? to : directoryOf(path) + to;
    }
    return path;
}

// Which file a save replaces: the existing one whose name matches without
// regard to case, else the name as given in the directory that matches.
std::string resolveTarget(const std::string& path, std::string& target) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || path.find('\0') != std::string::npos || path.size() >= PATH_MAX) return "Bad file name";
    // A component too long for any directory would only show as a missing one.
    for (size_t start = 0, end; start < path.size(); start = end + 1) {
        end = std::min(path.find('/', start), path.size());
        if (end - start > NAME_MAX) return "Bad file name";
    }
    // An ordinary file first; else whatever stands under that name, which a
    // case-blind file system would have to replace.
    target = findFileCaseBlind(path);
    if (target.empty()) target = findAnyCaseBlind(path);
    if (target.empty()) {
        std::string dir = slash == std::string::npos ? "." : findDirectoryCaseBlind(path.substr(0, slash + 1));
        if (dir.empty()) return "Path not found";
        target = dir == "." && slash == std::string::npos ? name : (dir.back() == '/' ? dir : dir + "/") + name;
    }
    // Through a link, the file it names is saved and the link stays.
    target = followLinks(target);
    return "";
}

// The bytes go to a new file beside the target, which takes its place by a
// rename once it is complete and on disk. Returns 0 or the error; EPERM from
// fchown means the new file could not be given the old one's owner and group.
int saveByRename(const std::string& target, std::string_view bytes, const struct stat* old) {
    // A short hidden name of our own, so that a target name at the length
    // limit still leaves room and the directory search never lists it.
    static unsigned serial = 0;
    std::string dir = directoryOf(target);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < temporaryAttempts && fd < 0; ++attempt) {
        temporary = dir + ".msnedit-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    int error = 0;
    if (old && fchown(fd, old->st_uid, old->st_gid) != 0) error = errno;
    if (!error && old && fchmod(fd, old->st_mode & 07777) != 0) error = errno;
    if (!error) error = writeAll(fd, bytes, 0);
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    // The rename itself is on disk only once the directory is.
    int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return 0;
}

// The same file takes the new bytes, so that its owner, group, mode and
// links stay whatever they are. Its old bytes are kept, and after any failure
// written back over the part already overwritten (room that the file held
// already, so this cannot run out of space). Returns 0 or the first error.
int saveInPlace(const std::string& target, std::string_view bytes) {
    int fd = open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    std::string old;
    int error = 0;
    try {
        for (char chunk[65536];;) {
            ssize_t got = read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) error = errno;
            if (got <= 0) break;
            old.append(chunk, static_cast<size_t>(got));
        }
    } catch (...) {
        close(fd);  // no room to keep the old bytes: nothing is written
        throw;
    }
    bool touched = false;
    if (!error) {
        touched = true;
        error = writeAll(fd, bytes, 0);
    }
    if (!error && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (!error && fsync(fd) != 0) error = errno;
    if (error && touched) {
        writeAll(fd, old, 0);
        if (ftruncate(fd, static_cast<off_t>(old.size())) == 0) fsync(fd);
    }
    if (close(fd) != 0 && !error) error = errno;
    return error;
}

}  // namespace

std::string saveTextFile(const std::string& path, std::string_view bytes) {
    std::string target;
    std::string message = resolveTarget(path, target);
    if (!message.empty()) return message;
    struct stat st;
    if (stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) return fileErrorMessage(errno);
        int error = saveByRename(target, bytes, nullptr);
        return error ? fileErrorMessage(error) : "";
    }
    if (!S_ISREG(st.st_mode)) return fileErrorMessage(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    // A file that nobody may write is read-only for everyone, root included,
    // as the DOS attribute is; and no way of saving may get round the
    // permissions of a file that this user may not write.
    if ((st.st_mode & 0222) == 0) return fileErrorMessage(EACCES);
    if (access(target.c_str(), W_OK) != 0) return fileErrorMessage(errno);
    // A rename gives the directory a new file: it keeps the old one's owner
    // only when the saver is that owner or root, its links only when it has
    // no others, and needs a directory that the saver may write.
    std::string dir = directoryOf(target);
    bool renameKeepsAll = st.st_nlink == 1 && (geteuid() == 0 || st.st_uid == geteuid()) &&
                          access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0;
    if (renameKeepsAll) {
        int error = saveByRename(target, bytes, &st);
        // A group that the saver does not belong to cannot be given to a new
        // file: the old one keeps it if it is written in place.
        if (error != EPERM && error != EACCES) return error ? fileErrorMessage(error) : "";
    }
    int error = saveInPlace(target, bytes);
    return error ? fileErrorMessage(error) : "";
}

// ---- New files and directories ------------------------------------------------

int writeNewFile(const std::string& path, std::string_view bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return errno;
    int error = writeAll(fd, bytes, 0);
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (error) unlink(path.c_str());
    return error;
}

bool makeDirectoryTree(const std::string& path) {
    if (path.empty()) return false;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool changeDirectory(const std::string& path) {
    std::string found = findDirectoryCaseBlind(path);
    return !found.empty() && chdir(found.c_str()) == 0;
}

std::string userStateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return "";
    return std::string(home) + "/.local/state";
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) return buffer.data();
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "";
        buffer.resize(buffer.size() * 2);
    }
}
