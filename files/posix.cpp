// The file layer on POSIX systems: the directory search, case-blind lookup,
// the messages of failed file operations, text files read line by line
// whatever their line ends, and saves that never cost the previous file, not
// even when killed, and keep what the file was (owner, group, mode, links,
// place, ACLs and attributes). Every system call for files is here.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string_view>

#include "console/process_posix.h"
#include "files/common.h"
#include "files/files.h"
#include "files/text_lines.h"

// ---- Paths --------------------------------------------------------------------

extern const char pathSeparator = '/';

size_t fileNameStart(std::string_view path) {
    size_t last = path.rfind('/');
    return last == std::string_view::npos ? 0 : last + 1;
}

bool pathIsAbsolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

// ---- Directory search and lookup ----------------------------------------------

namespace {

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

// ---- Listings held over start-up ----
// Start-up asks the same folders many things: the catalogue, the mission's
// name, its recovery files, the copies of old bytes and the temporary files
// of killed saves. While listings are held, each folder is read once and
// every answer comes from that reading; a folder that is not there is
// looked for once.

struct HeldEntry {
    std::string name;
    unsigned char type;  // d_type
};

struct HeldListing {
    std::vector<std::string> paths;  // as asked for, without a last "/"
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<HeldEntry> entries;
};

bool listingsHeld = false;
std::deque<HeldListing> heldListings;  // stays where it is as others come

HeldListing* readListing(int fd, const struct stat& st) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return nullptr;
    }
    HeldListing listing;
    listing.exists = true;
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            listing.entries.push_back({entry->d_name, entry->d_type});
    closedir(dir);
    heldListings.push_back(std::move(listing));
    return &heldListings.back();
}

HeldListing* sameFolder(const struct stat& st) {
    for (HeldListing& listing : heldListings)
        if (listing.exists && listing.device == st.st_dev && listing.inode == st.st_ino) return &listing;
    return nullptr;
}

// The held listing of the folder ("" the current one); nullptr while none
// are held, or where the folder cannot be read.
HeldListing* heldListing(const std::string& folder) {
    if (!listingsHeld) return nullptr;
    std::string key = folder.empty() ? "." : folder;
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    for (HeldListing& listing : heldListings)
        if (std::find(listing.paths.begin(), listing.paths.end(), key) != listing.paths.end()) return &listing;
    int fd = open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    HeldListing* listing = nullptr;
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR) {
        return nullptr;  // perhaps searchable all the same
    } else if (fd < 0) {
        heldListings.emplace_back();
        listing = &heldListings.back();
    } else if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    } else if ((listing = sameFolder(st))) {
        close(fd);
    } else if (!(listing = readListing(fd, st))) {
        return nullptr;
    }
    listing->paths.push_back(key);
    return listing;
}

// The same for an open folder.
HeldListing* heldListing(int dirFd) {
    struct stat st;
    if (!listingsHeld || fstat(dirFd, &st) != 0) return nullptr;
    if (HeldListing* listing = sameFolder(st)) return listing;
    int fd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // A duplicate shares the position: read from the start.
    lseek(fd, 0, SEEK_SET);
    return readListing(fd, st);
}

bool isKind(const std::string& dir, const HeldEntry& entry, Kind kind) {
    if (kind == Kind::any) return true;
    if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) return isKind(joinPath(dir, entry.name), kind);
    return entry.type == (kind == Kind::directory ? DT_DIR : DT_REG);
}

std::string findHeldEntry(const HeldListing& listing, const std::string& dir, const std::string& name, Kind kind) {
    std::string found;
    for (const HeldEntry& entry : listing.entries)
        if (entry.name == name && isKind(dir, entry, kind)) return name;
    for (const HeldEntry& entry : listing.entries)
        if (sameIgnoringCase(entry.name, name) && (found.empty() || entry.name < found) && isKind(dir, entry, kind))
            found = entry.name;
    return found;
}

// The entry of dir of that kind called name without regard to case: the
// exact name when it fits, else the first such entry in byte order. "" when
// there is none.
std::string findEntry(const std::string& dir, const std::string& name, Kind kind) {
    if (name != "." && name != "..")
        if (const HeldListing* listing = heldListing(dir))
            return listing->exists ? findHeldEntry(*listing, dir, name, kind) : "";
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

void holdFolderListings(bool hold) {
    listingsHeld = hold;
    heldListings.clear();
}

std::string findFirstFile(const std::string& pattern) { return findFirstFile("", pattern); }

std::string findFirstFile(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    if (const HeldListing* listing = heldListing(folder)) {
        std::string name;
        for (const HeldEntry& entry : listing->entries)
            if (entry.name[0] != '.' && editorName(entry.name, name) && matchesPattern(pattern, name) &&
                isKind(folder, entry, Kind::file))
                names.push_back(name);
        return startListing(std::move(names));
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return startListing({});
    std::string name;
    while (dirent* entry = readdir(dir)) {
        // The pattern and the answers are the editor's names; a name that
        // has none is not listed.
        if (entry->d_name[0] == '.' || !editorName(entry->d_name, name) || !matchesPattern(pattern, name)) continue;
        bool ordinary = entry->d_type == DT_REG;
        // Only links and file systems without types need a stat: 10,000
        // names stay one pass over the directory.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            ordinary = fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (ordinary) names.push_back(name);
    }
    closedir(dir);
    return startListing(std::move(names));
}

namespace {

std::string directoryCaseBlind(const std::string& path) {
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

std::string findCaseBlind(const std::string& path, Kind kind) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('\0') != std::string::npos) return "";
    std::string dir = slash == std::string::npos ? "" : directoryCaseBlind(path.substr(0, slash + 1));
    if (slash != std::string::npos && dir.empty()) return "";
    std::string found = findEntry(dir, name, kind);
    return found.empty() ? "" : joinPath(dir, found);
}

// A look-up on the system's names, for a path given and answered in the
// editor's.
std::string lookUpEditorPath(const std::string& path, std::string (*lookUp)(const std::string&)) {
    std::string system, found;
    if (!systemName(path, system)) return "";
    system = lookUp(system);
    return !system.empty() && editorName(system, found) ? found : "";
}

}  // namespace

std::string findFileCaseBlind(const std::string& path) {
    return lookUpEditorPath(path, [](const std::string& system) { return findCaseBlind(system, Kind::file); });
}

std::string findAnyCaseBlind(const std::string& path) {
    return lookUpEditorPath(path, [](const std::string& system) { return findCaseBlind(system, Kind::any); });
}

std::string findDirectoryCaseBlind(const std::string& path) { return lookUpEditorPath(path, directoryCaseBlind); }

namespace {

std::string findInFolder(const std::string& folder, const std::string& name, Kind kind) {
    std::string system, found;
    if (name.empty() || name.find('/') != std::string::npos || !systemName(name, system)) return "";
    system = findEntry(folder, system, kind);
    return !system.empty() && editorName(system, found) ? found : "";
}

}  // namespace

std::string findFileCaseBlind(const std::string& folder, const std::string& name) {
    return findInFolder(folder, name, Kind::file);
}

std::string findAnyCaseBlind(const std::string& folder, const std::string& name) {
    return findInFolder(folder, name, Kind::any);
}

bool isFolder(const std::string& folder) {
    struct stat st;
    return stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// errno's causes that the editor words itself; the rest as the C library
// words them.
constexpr struct {
    int code;
    const char* message;
} errnoMessages[] = {
    {ENOENT, "Path not found"},     {ENOTDIR, "Path not found"},  {ENAMETOOLONG, "Bad file name"},
    {EINVAL, "Bad file name"},      {EILSEQ, "Bad file name"},    {EACCES, "Permission denied"},
    {EPERM, "Permission denied"},   {EROFS, "Permission denied"}, {EISDIR, "Permission denied"},
    {ETXTBSY, "Permission denied"}, {ENOSPC, "Disk full"},        {EDQUOT, "Disk full"},
    {EEXIST, "File exists"},
};

}  // namespace

FileError fileExistsError() { return EEXIST; }
FileError pathNotFoundError() { return ENOENT; }
bool isFileExistsError(FileError error) { return error.code == EEXIST; }

std::string fileErrorMessage(FileError error) {
    for (const auto& known : errnoMessages)
        if (known.code == error.code) return known.message;
    return std::strerror(error.code);
}

// ---- Reading text files ----------------------------------------------------------

namespace {

FileIdentity identityOf(const struct stat& st) {
    FileIdentity identity;
    identity.known = identity.exists = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modifiedSeconds = st.st_mtim.tv_sec;
    identity.modifiedNanoseconds = st.st_mtim.tv_nsec;
    identity.changedSeconds = st.st_ctim.tv_sec;
    identity.changedNanoseconds = st.st_ctim.tv_nsec;
    identity.mode = st.st_mode & 0777;
    identity.group = st.st_gid;
    return identity;
}

// A call that may block (a read, an open), cut short by an end signal,
// which then ends the program: also one that comes just before the call.
template <typename Call>
auto untilDoneOrEnded(Call call) {
    for (;;) {
        beginBlockingCall();
        if (pendingEndSignal()) {
            endBlockingCall();
            checkInterrupt();
        }
        auto result = call();
        int error = errno;
        endBlockingCall();
        if (result >= 0 || error != EINTR) {
            errno = error;
            return result;
        }
    }
}

ssize_t readChunk(int fd, char* into, size_t size, off_t at, bool positioned) {
    return untilDoneOrEnded([&] { return positioned ? pread(fd, into, size, at) : read(fd, into, size); });
}

}  // namespace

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
        if (got <= 0 || countRestOfLine(ahead.data(), static_cast<size_t>(got), length)) break;
        at += got;
    }
    line.reserve(line.size() + length);
}

long long readNextChunk(TextInput& file) {
    if (file.fd < 0) return 0;
    ssize_t got = readChunk(file.fd, file.chunk.data(), file.chunk.size(), 0, false);
    if (got < 0) file.error = fileErrorMessage(errno);
    return got;
}

std::string openTextFile(TextInput& file, const std::string& name) { return openTextFile(file, "", name); }

std::string openTextFile(TextInput& file, const std::string& folder, const std::string& name) {
    file = TextInput{};
    std::string system;
    if (!systemName(name, system)) return "Bad file name";
    std::string path = joinPath(folder, system);
    // An open that blocks (a file on a network, a leased file) is cut short
    // by an end signal as a read is.
    file.fd = untilDoneOrEnded([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (file.fd < 0) return fileErrorMessage(errno);
    struct stat st;
    int failure = fstat(file.fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (failure != 0) {
        closeTextFile(file);
        return fileErrorMessage(failure);
    }
    file.regular = S_ISREG(st.st_mode);
    file.identity = identityOf(st);
    file.chunk.resize(chunkSize);
    file.data = file.chunk.data();
    return "";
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
// A save that finds its name replaced while it waited (another editor's
// rename) starts again on the file that the name now names.
constexpr int saveAttempts = 10;
// How long a save waits for another save of the same file to end.
constexpr int lockWaitMilliseconds = 1000;
// Written in pieces, so that a huge file is not one write of its whole size.
constexpr size_t writePiece = 1024 * 1024;

// What a step of a save gives besides an errno value.
constexpr int startAgain = -1;
constexpr int inUse = -2;
constexpr int changed = -3;
constexpr int keepsNotAll = -4;  // the new file could not take the old one's attributes

// A descriptor closed when it goes out of scope, so that no return leaks one.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int from) : fd(from) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset(int to = -1) {
        if (fd >= 0) close(fd);
        fd = to;
    }
    int release() {
        int was = fd;
        fd = -1;
        return was;
    }
};

// The crash path removes the temporary file of the save in progress: its
// path is known here before the file is made, and given up here once the
// file is gone or has its final name. The string outlives the file.
void noteTemporaryFile(const std::string* path) { setCrashRemoval(path ? path->c_str() : nullptr); }

FileIdentity noFile() {
    FileIdentity identity;
    identity.known = true;
    return identity;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder that may be searched but not read (mode 0711) is still a place
// to name files in, though not to list or sync.
int openFolder(const std::string& path) {
    const char* name = path.empty() ? "." : path.c_str();
    int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Writes all of the bytes at the offset; 0 or the error. An interrupted
// write goes on: a save in progress completes.
int writeAll(int fd, std::string_view bytes, off_t at) {
    size_t done = 0;
    while (done < bytes.size()) {
        size_t piece = std::min(bytes.size() - done, writePiece);
        ssize_t wrote = pwrite(fd, bytes.data() + done, piece, at + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        if (wrote == 0) return ENOSPC;
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

// The bytes on disk: 0 or the error. A file system that cannot sync a file
// (EINVAL) leaves synced false, and the close then tells whether data was lost.
int syncFile(int fd, bool& synced) {
    synced = fsync(fd) == 0;
    return synced || errno == EINVAL ? 0 : errno;
}

// A close after a sync loses nothing, whatever it reports; without a sync
// its error may mean lost data.
int closeFile(Descriptor& file, bool synced) {
    int error = close(file.release()) != 0 && errno != EINTR ? errno : 0;
    return synced ? 0 : error;
}

void syncFolder(int dirFd) {
    // Only a rename or a new name is on disk once its folder is; a folder
    // that cannot be synced costs nothing that the file's own sync kept.
    fsync(dirFd);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the entry of the folder still names the open file: a rename may
// have put another file under the name since it was opened.
bool namesFile(int dirFd, const std::string& name, int fd) {
    struct stat entry, open;
    return fstatat(dirFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
           S_ISREG(entry.st_mode) && sameFile(entry, open);
}

// A write lock of the open file description over the whole file: 0, inUse
// when another holds it still after the wait (none for a try), or the error.
// On a file system without locks the save goes on unlocked.
int lockFile(int fd, bool wait) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (int waited = 0;; waited += 10) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
        if (errno == EINVAL || errno == ENOLCK) return 0;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return errno;
        if (!wait || waited >= lockWaitMilliseconds) return inUse;
        checkInterrupt();
        usleep(10'000);
    }
}

// Who holds a lock that keeps the save out: "NAME (process N)", "process N",
// or "" where the holder cannot be named (another save's lock belongs to
// no process).
std::string lockHolder(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK || lock.l_pid <= 0) return "";
    std::string process = "process " + std::to_string(lock.l_pid);
    Descriptor comm(open(("/proc/" + std::to_string(lock.l_pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC));
    char name[64];
    ssize_t got = comm.fd < 0 ? -1 : read(comm.fd, name, sizeof name);
    std::string shown;
    // Another user's program names itself: only its printable ASCII is shown.
    for (ssize_t i = 0; i < got && name[i] != '\n'; ++i)
        if (name[i] >= ' ' && name[i] <= '~') shown += name[i];
    return shown.empty() ? process : shown + " (" + process + ")";
}

constexpr std::string_view temporaryPrefix = ".msnedit-", temporarySuffix = ".tmp";
constexpr size_t randomDigits = 16;

// A name that only the editor makes: ".msnedit-" and 16 hexadecimal digits
// (or, as earlier versions named them, a process number and a serial
// number), then ".tmp". A user's ".msnedit-notes.tmp" is none.
bool isTemporaryName(std::string_view name) {
    if (name.size() <= temporaryPrefix.size() + temporarySuffix.size() || !name.starts_with(temporaryPrefix) ||
        !name.ends_with(temporarySuffix))
        return false;
    name = name.substr(temporaryPrefix.size(), name.size() - temporaryPrefix.size() - temporarySuffix.size());
    auto all = [](std::string_view part, const char* of) {
        return !part.empty() && part.find_first_not_of(of) == std::string_view::npos;
    };
    if (name.size() == randomDigits && all(name, "0123456789abcdef")) return true;
    size_t dash = name.find('-');
    return dash != std::string_view::npos && all(name.substr(0, dash), "0123456789") &&
           all(name.substr(dash + 1), "0123456789");
}

// Hexadecimal digits that nobody can foretell, so that no one can plant
// links at the names a save will take.
std::string randomPart() {
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, 0) != sizeof value) {
        // Without the kernel's generator: the time and the process, mixed.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        static uint64_t serial = 0;
        value = hashBytes(std::string_view(reinterpret_cast<const char*>(&now), sizeof now),
                          static_cast<uint64_t>(getpid()) * 1000003u + ++serial);
    }
    char digits[randomDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

// Whether the entry was a temporary file of a save that ended without
// removing it (of the sweeping user's own), and is removed now.
bool removeIfStale(int dirFd, const std::string& name) {
    if (!isTemporaryName(name)) return false;
    Descriptor file(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    // Holding the lock, the name is checked again: the file may have been
    // renamed or replaced since it was opened.
    return fcntl(file.fd, F_OFD_SETLK, &lock) == 0 && namesFile(dirFd, name, file.fd) &&
           unlinkat(dirFd, name.c_str(), 0) == 0;
}

// Temporary files of saves that ended without removing them: a file of the
// sweeping user's own, under a name that the editor makes, that no save
// holds locked. A process id in the name proves nothing (folders are shared
// between machines, and ids are reused); the lock does.
void removeStaleIn(int dirFd) {
    if (HeldListing* listing = heldListing(dirFd)) {
        auto& entries = listing->entries;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const HeldEntry& entry) { return removeIfStale(dirFd, entry.name); }),
                      entries.end());
        return;
    }
    int listFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0) return;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return;
    }
    while (dirent* entry = readdir(dir)) removeIfStale(dirFd, entry->d_name);
    closedir(dir);
}

// A save's temporary file: removed, and given up by the crash path, when it
// goes out of scope, unless it has taken its final name.
struct Temporary {
    Descriptor file;
    int dirFd = -1;
    std::string name;  // in the folder; "" when there is none to remove
    std::string path;  // the folder's path and the name, for the crash path
    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (!name.empty()) unlinkat(dirFd, name.c_str(), 0);
        noteTemporaryFile(nullptr);
    }
    void renamed() {
        name.clear();
        noteTemporaryFile(nullptr);
    }
};

// A new temporary file in the folder, private from its creation (mode, with
// the umask), locked as this save's own. Its path is noted for the crash
// path before the file exists.
int createTemporary(int dirFd, const std::string& dirPath, mode_t mode, Temporary& temporary) {
    // A short hidden name, so that a target name at the length limit still
    // leaves room and the directory search never lists it.
    for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
        std::string name = std::string(temporaryPrefix) + randomPart() + std::string(temporarySuffix);
        temporary.path = dirPath + name;
        noteTemporaryFile(&temporary.path);
        temporary.file.reset(openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (temporary.file.fd < 0) {
            int error = errno;
            noteTemporaryFile(nullptr);
            if (error == EEXIST) continue;
            return error;
        }
        temporary.dirFd = dirFd;
        temporary.name = name;
        // Another save's sweep may have found it before it was locked, and
        // removes it: then it is not ours, and another name is taken.
        if (lockFile(temporary.file.fd, false) == 0 && namesFile(dirFd, name, temporary.file.fd)) return 0;
        temporary.name.clear();
        temporary.file.reset();
        noteTemporaryFile(nullptr);
    }
    return EEXIST;
}

// A mode whose group part is the others' part: for a file that cannot have
// the group it stands for, so that no member of its own group gains by it.
mode_t readableByOthersOnly(mode_t mode) { return (mode & ~static_cast<mode_t>(070)) | ((mode & 07) << 3); }

mode_t currentUmask() {
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// Every extended attribute of one file (ACLs among them) given to another:
// 0, keepsNotAll when one cannot be, or the error.
int copyAttributes(int from, int to) {
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    std::string names(static_cast<size_t>(size), '\0');
    size = flistxattr(from, names.data(), names.size());
    if (size < 0) return errno;
    names.resize(static_cast<size_t>(size));
    for (size_t at = 0; at < names.size();) {
        std::string name = names.c_str() + at;
        at += name.size() + 1;
        ssize_t length = fgetxattr(from, name.c_str(), nullptr, 0);
        if (length < 0) return keepsNotAll;
        std::string value(static_cast<size_t>(length), '\0');
        length = fgetxattr(from, name.c_str(), value.data(), value.size());
        if (length < 0) return keepsNotAll;
        value.resize(static_cast<size_t>(length));
        // What the new file has already (a label that the system gave it)
        // need not be set, and may not be settable.
        std::string has(value.size(), '\0');
        if (fgetxattr(to, name.c_str(), has.data(), has.size()) == length && has == value) continue;
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return keepsNotAll;
    }
    return 0;
}

// The setuid and setgid bits that a write takes away, given back by the
// owner (or root).
void keepMode(int fd, const struct stat& old) {
    struct stat now;
    if (fstat(fd, &now) != 0 || (now.st_mode & 07777) == (old.st_mode & 07777)) return;
    if (geteuid() == 0 || geteuid() == old.st_uid) fchmod(fd, old.st_mode & 07777);
}

// The path of the file that the kernel opened, as it found it: its links
// resolved by the open itself, never by hand.
std::string openedPath(int fd, const std::string& path) {
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string to(PATH_MAX, '\0');
    ssize_t n = readlink(link.c_str(), to.data(), to.size());
    if (n > 0 && to[0] == '/') return to.substr(0, static_cast<size_t>(n));
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// The state folder, made (each part 0700) when asked to; -1 when there is
// none, with its path in path.
int openStateFolder(bool make, std::string& path) {
    path = stateFolder();
    if (path.empty()) return -1;
    if (make)
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0700);
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// What a save works on: the file as the kernel opened it, and the folder
// entry that names it.
struct Target {
    Descriptor file;         // open for reading and writing; -1 for a new file
    Descriptor folder;       // the folder that holds the entry
    std::string folderPath;  // its path, "" or ending in "/"
    std::string name;        // the entry
    struct stat st {};       // the file as locked
    bool made = false;       // made empty by this save, through a dangling link
};

// Opens the file that the path names, the kernel following any links with
// its rules, or else its folder for a new file.
int openTarget(const std::string& path, Target& target) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        target.file.reset(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    } else if (errno != ENOENT) {
        return errno;
    } else if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A dangling link: the kernel makes the file that it names, where an
        // open of the name may make one.
        target.file.reset(open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600));
        target.made = target.file.fd >= 0;
    } else {
        target.folderPath = directoryOf(path);
        target.name = baseNameOf(path);
        target.folder.reset(openFolder(target.folderPath));
        return target.folder.fd < 0 ? errno : 0;
    }
    if (target.file.fd < 0) return errno;
    if (fstat(target.file.fd, &target.st) != 0) return errno;
    if (!S_ISREG(target.st.st_mode)) return EACCES;
    std::string real = openedPath(target.file.fd, path);
    if (real.empty()) return errno;
    target.folderPath = directoryOf(real);
    target.name = baseNameOf(real);
    target.folder.reset(openFolder(target.folderPath));
    return target.folder.fd < 0 ? errno : 0;
}

// A new file under the name, unless one has come meanwhile (startAgain).
int renameNoReplace(int dirFd, const std::string& from, const std::string& to) {
    if (renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return startAgain;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without it: a second link refuses an existing name too.
    if (linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) == 0) {
        unlinkat(dirFd, from.c_str(), 0);
        return 0;
    }
    if (errno == EEXIST) return startAgain;
    return renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
}

// The file as saved, its bytes' hash with it.
void noteSaved(int fd, std::string_view bytes, SaveRecord& record) {
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    record.identity = identityOf(st);
    record.identity.hashed = st.st_size == static_cast<off_t>(bytes.size());
    record.identity.contentHash = hashBytes(bytes);
}

// All of a file's bytes, read from its start.
bool readWhole(int fd, std::string& bytes) {
    bytes.clear();
    for (char chunk[65536];;) {
        ssize_t got = pread(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(chunk, static_cast<size_t>(got));
    }
}

// The bytes go to a new private file beside the target, which takes the old
// one's owner, group, attributes and mode and then its place by a rename,
// once it is complete and on disk. 0 or the error; EPERM, EACCES, EXDEV,
// EBUSY and keepsNotAll mean that an in-place save may yet do.
int saveByRename(Target& target, std::string_view bytes, SaveRecord& record) {
    bool old = target.file.fd >= 0 && !target.made;
    mode_t mode = old ? target.st.st_mode & 07777 : 0666 & ~currentUmask();
    Temporary temporary;
    int error = createTemporary(target.folder.fd, target.folderPath, mode & 0600, temporary);
    if (error) return error;
    int fd = temporary.file.fd;
    error = writeAll(fd, bytes, 0);
    // Owner, attributes and mode after the bytes: a write by anyone but root
    // takes the setuid and setgid bits away.
    if (!error && old && fchown(fd, target.st.st_uid, target.st.st_gid) != 0) error = errno;
    if (!error && old) error = copyAttributes(target.file.fd, fd);
    if (!error && fchmod(fd, mode) != 0) error = errno;
    bool synced = false;
    if (!error) error = syncFile(fd, synced);
    if (error) return error;
    const char* from = temporary.name.c_str();
    if (target.file.fd >= 0)
        error = renameat(target.folder.fd, from, target.folder.fd, target.name.c_str()) == 0 ? 0 : errno;
    else
        error = renameNoReplace(target.folder.fd, temporary.name, target.name);
    if (error) return error;
    temporary.renamed();
    syncFolder(target.folder.fd);
    noteSaved(fd, bytes, record);
    return closeFile(temporary.file, synced);
}

// A complete copy of the old bytes, on disk under a name of its own that
// tells whose they are, in the folder: its path in copy. First written as a
// temporary file, so that a copy cut short is never taken for one.
int writeCopy(int dirFd, const std::string& dirPath, const struct stat& of, const std::string& old, std::string& copy) {
    Temporary temporary;
    int error = createTemporary(dirFd, dirPath, 0600, temporary);
    if (error) return error;
    bool synced = false;
    error = writeAll(temporary.file.fd, old, 0);
    // As readable as the file was, never more: its group (or, where the
    // saver cannot give it, no group but the others' part), its mode.
    if (!error) {
        mode_t mode = of.st_mode & 0777;
        if (fchown(temporary.file.fd, static_cast<uid_t>(-1), of.st_gid) != 0) mode = readableByOthersOnly(mode);
        if (fchmod(temporary.file.fd, mode) != 0) error = errno;
    }
    if (!error) error = syncFile(temporary.file.fd, synced);
    if (error) return error;
    // Never over a copy that a killed save left under the same name, nor
    // at a name a neighbour could foretell: another name instead.
    std::string copyName;
    error = startAgain;
    for (int attempt = 0; error == startAgain; ++attempt) {
        if (attempt == temporaryAttempts) return EEXIST;
        copyName =
            ".msnedit-" + std::to_string(of.st_dev) + "-" + std::to_string(of.st_ino) + "-" + randomPart() + ".old";
        error = renameNoReplace(dirFd, temporary.name, copyName);
    }
    if (error) return error;
    temporary.renamed();
    // Closed only now: the lock keeps a sweep away until the name is final.
    error = closeFile(temporary.file, synced);
    if (error) {
        unlinkat(dirFd, copyName.c_str(), 0);
        return error;
    }
    syncFolder(dirFd);
    copy = dirPath + copyName;
    return 0;
}

// Where the copy of the old bytes went.
struct Copy {
    Descriptor folder;
    std::string path;
};

// The copy beside the file, where its folder takes a new file; else in the
// state folder. 0 or the error (the first place's, unless it only refused).
int makeCopy(const Target& target, const std::string& old, Copy& copy) {
    int error = writeCopy(target.folder.fd, target.folderPath, target.st, old, copy.path);
    if (!error) {
        copy.folder.reset(fcntl(target.folder.fd, F_DUPFD_CLOEXEC, 0));
        return 0;
    }
    std::string statePath;
    copy.folder.reset(openStateFolder(true, statePath));
    if (copy.folder.fd < 0) return error;
    removeStaleIn(copy.folder.fd);
    int second = writeCopy(copy.folder.fd, statePath, target.st, old, copy.path);
    if (second == 0) return 0;
    copy.folder.reset();
    // The state folder's failure tells more only where the file's folder
    // merely refused.
    return error == EACCES || error == EPERM || error == EROFS ? second : error;
}

void removeCopy(const Copy& copy) {
    unlinkat(copy.folder.fd, baseNameOf(copy.path).c_str(), 0);
    syncFolder(copy.folder.fd);
}

// The old bytes back over the file; 0 when it is whole again.
int restore(int fd, const std::string& old, const struct stat& st) {
    int error = writeAll(fd, old, 0);
    struct stat now;
    if (!error && fstat(fd, &now) != 0) error = errno;
    // Only a file that grew needs its size back: a truncate that failed
    // before may fail again, and a file that kept its size is whole.
    if (!error && now.st_size != static_cast<off_t>(old.size()) && ftruncate(fd, static_cast<off_t>(old.size())) != 0)
        error = errno;
    keepMode(fd, st);
    bool synced = false;
    if (!error) error = syncFile(fd, synced);
    return error;
}

// The same file takes the new bytes, so that its owner, group, mode, links
// and attributes stay whatever they are. A copy of its old bytes is on disk
// first; after any failure they are written back over the part already
// overwritten (room that the file held already, so this cannot run out of
// space), and the copy stays only when that too fails.
int saveInPlace(Target& target, std::string_view bytes, SaveRecord& record) {
    int fd = target.file.fd;
    std::string old;
    if (!readWhole(fd, old)) return errno;
    Copy copy;
    int error = makeCopy(target, old, copy);
    if (error) return error;
    error = writeAll(fd, bytes, 0);
    if (!error && bytes.size() < old.size() && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (!error) keepMode(fd, target.st);
    bool synced = false;
    if (!error) error = syncFile(fd, synced);
    if (error) {
        if (restore(fd, old, target.st) == 0)
            removeCopy(copy);
        else
            record.keptCopies.push_back(shownSystemPath(copy.path));
        return error;
    }
    removeCopy(copy);
    noteSaved(fd, bytes, record);
    return closeFile(target.file, synced);
}

// One try at the save: startAgain when the name turned out to name another
// file than the one locked.
int saveOnce(const std::string& path, std::string_view bytes, SaveRecord& record, std::string& holder) {
    Target target;
    int error = openTarget(path, target);
    if (error) return error;
    if (target.file.fd >= 0) {
        error = lockFile(target.file.fd, true);
        if (error == inUse) holder = lockHolder(target.file.fd);
        if (error) return error;
        // Another save may have renamed its file over the name meanwhile.
        if (!namesFile(target.folder.fd, target.name, target.file.fd)) return startAgain;
        if (fstat(target.file.fd, &target.st) != 0) return errno;
    }
    if (record.identity.known) {
        FileIdentity now = target.file.fd >= 0 && !target.made ? identityOf(target.st) : noFile();
        int fd = target.file.fd;
        if (!unchangedSince(record.identity, now, [fd](std::string& bytes) { return readWhole(fd, bytes); })) {
            if (target.made) unlinkat(target.folder.fd, target.name.c_str(), 0);
            record.identity = now;
            return changed;
        }
    }
    // A file that nobody may write is read-only for everyone, root included,
    // as the DOS attribute is.
    if (target.file.fd >= 0 && !target.made && (target.st.st_mode & 0222) == 0) return EACCES;
    removeStaleIn(target.folder.fd);
    // A rename gives the folder a new file: it keeps the old one's owner
    // only when the saver is that owner or root, and its links only when it
    // has no others.
    bool byRename =
        target.file.fd < 0 || (target.st.st_nlink == 1 && (geteuid() == 0 || target.st.st_uid == geteuid()));
    if (byRename) {
        error = saveByRename(target, bytes, record);
        // A folder that takes no new file, a group the saver is not in, a
        // file mounted over the name or attributes that cannot be given to a
        // new file: the old file is written in place.
        bool inPlaceMay = target.file.fd >= 0 && (error == EPERM || error == EACCES || error == EXDEV ||
                                                  error == EBUSY || error == keepsNotAll);
        if (!inPlaceMay) {
            if (error && target.made) unlinkat(target.folder.fd, target.name.c_str(), 0);
            return error;
        }
    }
    error = saveInPlace(target, bytes, record);
    if (error && target.made) unlinkat(target.folder.fd, target.name.c_str(), 0);
    return error;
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
    target = findCaseBlind(path, Kind::file);
    if (target.empty()) target = findCaseBlind(path, Kind::any);
    if (target.empty()) {
        std::string dir = slash == std::string::npos ? "." : directoryCaseBlind(path.substr(0, slash + 1));
        if (dir.empty()) return "Path not found";
        target = dir == "." && slash == std::string::npos ? name : (dir.back() == '/' ? dir : dir + "/") + name;
    }
    return "";
}

}  // namespace

std::string saveTextFile(const std::string& name, std::string_view bytes, SaveRecord& record) {
    std::string path;
    if (!systemName(name, path)) return "Bad file name";
    std::string target;
    std::string message = resolveTarget(path, target);
    if (!message.empty()) return message;
    for (int attempt = 0; attempt < saveAttempts; ++attempt) {
        std::string holder;
        int result = saveOnce(target, bytes, record, holder);
        if (result == startAgain) continue;
        if (result == 0) return "";
        if (result == inUse) return holder.empty() ? fileInUse : "File is in use by " + holder;
        if (result == changed) return fileChanged;
        return fileErrorMessage(result);
    }
    return fileInUse;
}

std::string stateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + (state[std::strlen(state) - 1] == '/' ? "" : "/") + "msnedit/";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(geteuid());
        home = user && user->pw_dir && user->pw_dir[0] == '/' ? user->pw_dir : nullptr;
    }
    if (!home) return "";
    return std::string(home) + (home[std::strlen(home) - 1] == '/' ? "" : "/") + ".local/state/msnedit/";
}

std::vector<std::string> previousContentCopies(const std::string& name) {
    std::vector<std::string> copies;
    std::string path;
    if (!systemName(name, path)) return copies;
    Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0) return copies;
    std::string prefix = ".msnedit-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-";
    std::string real = openedPath(file.fd, path);
    std::string statePath = stateFolder();
    for (const std::string& folder : {real.empty() ? std::string() : directoryOf(real), statePath}) {
        if (folder.empty()) continue;
        auto note = [&](std::string_view name) {
            if (name.size() > prefix.size() + 4 && name.substr(0, prefix.size()) == prefix &&
                name.substr(name.size() - 4) == ".old")
                copies.push_back(shownSystemPath(folder + std::string(name)));
        };
        if (const HeldListing* listing = heldListing(folder)) {
            for (const HeldEntry& entry : listing->entries) note(entry.name);
        } else if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir)) note(entry->d_name);
            closedir(dir);
        }
        if (folder == statePath) break;  // the file's own folder may be the state folder
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::vector<std::string> unfinishedSaves(const std::string&) { return {}; }

void removeStaleTemporaryFiles(const std::string& name) {
    std::string path;
    if (!systemName(name, path)) return;
    Descriptor folder(openFolder(directoryOf(path)));
    if (folder.fd >= 0) removeStaleIn(folder.fd);
    std::string statePath = stateFolder();
    if (const HeldListing* listing = heldListing(statePath); listing && !listing->exists) return;
    Descriptor state(openStateFolder(false, statePath));
    if (state.fd >= 0) removeStaleIn(state.fd);
}

// ---- New files and directories ------------------------------------------------

FileError writeNewFile(const std::string& path, std::string_view bytes) { return writeNewFile("", path, bytes); }

namespace {

// Who may read a new file that stands for others: no one who may not read
// each of them. The narrowest of their modes, their group where they share
// one and it can be given (else the group has what others have); with none,
// a new file's mode.
struct Readers {
    mode_t mode = 0;
    bool giveGroup = false;
    gid_t group = 0;
};

Readers readersOf(const std::vector<FileIdentity>& files) {
    Readers readers;
    bool any = false, oneGroup = true;
    mode_t mode = 0777;
    for (const FileIdentity& of : files) {
        if (!of.known || !of.exists) continue;
        if (any && of.group != readers.group) oneGroup = false;
        readers.group = of.group;
        mode &= of.mode;
        any = true;
    }
    readers.mode = !any ? 0666 & ~currentUmask() : oneGroup ? mode : readableByOthersOnly(mode);
    readers.giveGroup = any && oneGroup;
    return readers;
}

// Gives the file created private its readers; async-signal-safe.
int giveReaders(int fd, const Readers& readers) {
    mode_t mode = readers.mode;
    if (readers.giveGroup && fchown(fd, static_cast<uid_t>(-1), readers.group) != 0) mode = readableByOthersOnly(mode);
    return fchmod(fd, mode) == 0 ? 0 : errno;
}

}  // namespace

FileError writeNewFile(const std::string& folder, const std::string& name, std::string_view bytes,
                       const std::vector<FileIdentity>& readableAs) {
    std::string path;
    if (!systemName(name, path)) return EILSEQ;
    if (!path.empty() && path[0] != '/') path = joinPath(folder, path);
    Readers readers = readersOf(readableAs);
    // Private from its creation, until its readers are given.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno;
    int error = writeAll(fd, bytes, 0);
    if (!error) error = giveReaders(fd, readers);
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (error) {
        unlink(path.c_str());
        return error;
    }
    // Its name on disk too, as a save's.
    Descriptor dir(openFolder(directoryOf(path)));
    if (dir.fd >= 0) syncFolder(dir.fd);
    return 0;
}

namespace {

// Two copies, so that the one the crash path may be reading is never the
// one being made; the index says which is ready (-1: none).
struct CrashFile {
    std::vector<CrashFilePlace> places;
    std::vector<std::string> folders;  // where each place's name is, to sync
    std::string bytes;
    Readers readers;
};
CrashFile crashFiles[2];
std::atomic<int> crashFileReady{-1};

bool writeWhole(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Async-signal-safe: only open, write, fsync, close, unlink and mkdir.
void writeCrashFile() {
    int ready = crashFileReady.exchange(-1);
    if (ready < 0) return;
    const CrashFile& file = crashFiles[ready];
    for (const CrashFilePlace& place : file.places) {
        if (!place.folder.empty()) mkdir(place.folder.c_str(), 0700);
        int fd = open(place.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) continue;
        bool written = writeWhole(fd, file.bytes.data(), file.bytes.size()) && giveReaders(fd, file.readers) == 0 &&
                       fsync(fd) == 0;
        if (close(fd) != 0) written = false;
        if (!written) {
            unlink(place.path.c_str());
            continue;
        }
        int folder = openFolder(file.folders[static_cast<size_t>(&place - file.places.data())]);
        if (folder >= 0) {
            syncFolder(folder);
            close(folder);
        }
        writeWhole(STDERR_FILENO, place.line.data(), place.line.size());
        return;
    }
}

}  // namespace

void setCrashFile(const std::vector<CrashFilePlace>& places, const std::string& bytes,
                  const std::vector<FileIdentity>& readableAs) {
    int ready = crashFileReady.load();
    if (places.empty()) {
        crashFileReady.store(-1);
        return;
    }
    CrashFile& next = crashFiles[ready == 0 ? 1 : 0];
    next.places = places;
    next.folders.clear();
    for (const CrashFilePlace& place : places) next.folders.push_back(directoryOf(place.path));
    next.bytes = bytes;
    next.readers = readersOf(readableAs);
    crashFileReady.store(ready == 0 ? 1 : 0);
    setAbortWork(writeCrashFile);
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

bool changeDirectory(const std::string& folder) {
    std::string found = directoryCaseBlind(folder);
    return !found.empty() && chdir(found.c_str()) == 0;
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) return buffer.data();
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "";
        buffer.resize(buffer.size() * 2);
    }
}

bool inProgramFolder() {
    std::string self(PATH_MAX, '\0');
    ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return false;
    self.resize(static_cast<size_t>(length));
    struct stat folder, here;
    return stat(self.substr(0, self.rfind('/') + 1).c_str(), &folder) == 0 && stat(".", &here) == 0 &&
           folder.st_dev == here.st_dev && folder.st_ino == here.st_ino;
}

bool currentFolderTakesNewFiles() { return access(".", W_OK | X_OK) == 0; }

bool enterUserDocuments() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    return home && home[0] == '/' && chdir(home) == 0;
}

FileError removeFile(const std::string& folder, const std::string& name) {
    std::string path;
    if (!systemName(name, path)) return EILSEQ;
    if (!path.empty() && path[0] != '/') path = joinPath(folder, path);
    return unlink(path.c_str()) == 0 ? FileError{} : FileError{errno};
}
