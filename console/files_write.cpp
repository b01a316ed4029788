// Text files written so that a failure never costs the previous file: a
// temporary file in the same directory takes the lines and replaces the
// target by a rename only once it is complete and on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "console/files.h"

namespace {

constexpr size_t chunkSize = 64 * 1024;
constexpr int temporaryAttempts = 100;

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

void recordFailure(TextOutput& file, int error) {
    if (file.error.empty()) file.error = fileErrorMessage(error);
}

void writeBuffer(TextOutput& file) {
    size_t done = 0;
    while (file.error.empty() && done < file.buffer.size()) {
        ssize_t wrote = write(file.fd, file.buffer.data() + done, file.buffer.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) {
            recordFailure(file, errno);
        } else if (wrote == 0) {
            recordFailure(file, ENOSPC);
        } else {
            done += static_cast<size_t>(wrote);
        }
    }
    file.buffer.clear();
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
    // Through a link, the file it names is replaced and the link stays.
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    return "";
}

}  // namespace

std::string createTextFile(TextOutput& file, const std::string& path) {
    file = TextOutput{};
    std::string target;
    std::string message = resolveTarget(path, target);
    if (!message.empty()) return message;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return fileErrorMessage(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
        // A file that nobody may write is read-only for everyone, root
        // included, as the DOS attribute is; and the rename must not get
        // round the permissions of a file that this user may not write.
        if ((st.st_mode & 0222) == 0) return fileErrorMessage(EACCES);
        if (access(target.c_str(), W_OK) != 0) return fileErrorMessage(errno);
        file.replacing = true;
        file.mode = st.st_mode & 07777;
        file.owner = st.st_uid;
        file.group = st.st_gid;
    } else if (errno != ENOENT) {
        return fileErrorMessage(errno);
    }
    // A short hidden name of our own, so that a target name at the length
    // limit still leaves room and the directory search never lists it.
    static unsigned serial = 0;
    std::string dir = directoryOf(target);
    for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
        std::string temporary = dir + ".msnedit-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
        file.fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd >= 0) {
            file.temporary = temporary;
            file.target = target;
            return "";
        }
        if (errno != EEXIST) return fileErrorMessage(errno);
    }
    return fileErrorMessage(EEXIST);
}

void writeTextLine(TextOutput& file, const std::string& line) {
    if (!file.error.empty()) return;
    file.buffer.append(line);
    file.buffer.append("\r\n");
    if (file.buffer.size() >= chunkSize) writeBuffer(file);
}

std::string finishTextFile(TextOutput& file) {
    writeBuffer(file);
    if (file.error.empty() && file.replacing) {
        // Only root may give the file to its old owner; anyone else's new
        // file is their own, as any file they create.
        if (fchown(file.fd, file.owner, file.group) != 0 && errno != EPERM) recordFailure(file, errno);
        if (fchmod(file.fd, file.mode) != 0) recordFailure(file, errno);
    }
    if (file.error.empty() && fsync(file.fd) != 0) recordFailure(file, errno);
    int fd = file.fd;
    file.fd = -1;
    if (close(fd) != 0) recordFailure(file, errno);
    if (file.error.empty() && rename(file.temporary.c_str(), file.target.c_str()) != 0) recordFailure(file, errno);
    if (!file.error.empty()) {
        std::string message = file.error;
        abandonTextFile(file);
        return message;
    }
    file.temporary.clear();
    // The rename itself is on disk only once the directory is.
    std::string dir = directoryOf(file.target);
    int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return "";
}

void abandonTextFile(TextOutput& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
    file.temporary.clear();
    file.buffer.clear();
}
