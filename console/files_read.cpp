// Text files read line by line, whatever their line ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/console.h"
#include "console/files.h"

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
