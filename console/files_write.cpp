// Files saved so that a failure never costs the previous file, and a
// success keeps what the file was: its owner, group, mode, links and place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "console/files.h"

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
