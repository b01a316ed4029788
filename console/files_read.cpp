// Text files read line by line by the DOS rules.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/console.h"
#include "console/files.h"

namespace {

constexpr size_t chunkSize = 64 * 1024;
constexpr char ctrlZ = 26;

// Makes sure an unread byte waits in the buffer, unless the data is done.
bool fillBuffer(TextInput& file) {
    while (file.position >= file.filled) {
        if (file.ended) return false;
        ssize_t got = read(file.fd, file.buffer.data(), file.buffer.size());
        if (got < 0 && errno == EINTR) {
            checkInterrupt();  // an end signal gets a read that blocks out of the way
            continue;
        }
        if (got < 0) file.error = fileErrorMessage(errno);
        if (got <= 0) {
            file.ended = true;
            return false;
        }
        file.position = 0;
        file.filled = static_cast<size_t>(got);
    }
    return true;
}

// The next byte that counts (NULs are dropped), left unread; false at the end.
bool peekByte(TextInput& file, char& byte) {
    while (fillBuffer(file)) {
        byte = file.buffer[file.position];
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

}  // namespace

std::string openTextFile(TextInput& file, const std::string& path) {
    file = TextInput{};
    file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) return fileErrorMessage(errno);
    struct stat st;
    int failure = fstat(file.fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (failure != 0) {
        closeTextFile(file);
        return fileErrorMessage(failure);
    }
    file.buffer.resize(chunkSize);
    return "";
}

bool textFileEnded(TextInput& file) {
    char byte;
    return !peekByte(file, byte);
}

bool readTextLine(TextInput& file, std::string& line) {
    line.clear();
    char byte;
    if (!peekByte(file, byte)) return false;
    while (fillBuffer(file)) {
        // Copy the plain run in one go: a line can be megabytes long.
        const char* start = file.buffer.data() + file.position;
        const char* end = file.buffer.data() + file.filled;
        const char* stop = start;
        while (stop < end && *stop != 0 && *stop != '\r' && *stop != ctrlZ) ++stop;
        line.append(start, stop);
        file.position += static_cast<size_t>(stop - start);
        if (stop == end) continue;
        if (*stop == 0) {
            ++file.position;
        } else if (*stop == ctrlZ) {
            file.ended = true;
            file.position = file.filled;
            return true;
        } else if (!line.empty() && line.back() == '\n') {
            // A carriage return right after a stray line feed is text.
            line.push_back('\r');
            ++file.position;
        } else {
            ++file.position;
            if (peekByte(file, byte) && byte == '\n') ++file.position;
            return true;
        }
    }
    return true;
}

void closeTextFile(TextInput& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    file.buffer = {};
    file.position = file.filled = 0;
    file.ended = true;
}
