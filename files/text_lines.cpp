// Text files read line by line, whatever their line ends: the rules over the
// bytes, the same on every system. Each system's file layer reads the chunks.
#include "files/text_lines.h"

#include <array>

#include "files/common.h"

namespace {

constexpr char ctrlZ = 26;

// The bytes that end a run of plain line text, as a table: one look per
// byte instead of four comparisons.
constexpr std::array<bool, 256> runEnders = [] {
    std::array<bool, 256> table{};
    for (char byte : {'\0', '\r', '\n', ctrlZ}) table[static_cast<unsigned char>(byte)] = true;
    return table;
}();

bool endsRun(char byte) { return runEnders[static_cast<unsigned char>(byte)]; }

// The file's bytes, all of them as read, hashed: a later save then tells a
// change of the bytes from one of the file's mode or owner alone.
void hashChunk(TextInput& file, long long got) {
    if (got > 0) {
        file.hash = hashBytes(std::string_view(file.chunk.data(), static_cast<size_t>(got)), file.hash);
    } else if (got == 0 && file.identity.exists && file.offset == file.identity.size) {
        file.identity.hashed = true;
        file.identity.contentHash = file.hash;
    }
}

// Makes sure an unread byte waits in the buffer, unless the data is done.
bool fillBuffer(TextInput& file) {
    while (file.position >= file.filled) {
        if (file.ended) return false;
        long long got = file.chunk.empty() ? 0 : readNextChunk(file);
        hashChunk(file, got);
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

// Nothing after Ctrl-Z is read as text, however much follows; a regular
// file's rest is still read, for its hash.
void endAtCtrlZ(TextInput& file) {
    // Whether anything follows is known from the buffer, or from a regular
    // file's size.
    file.bytesAfterCtrlZ =
        file.position + 1 < file.filled || (file.regular && file.offset < static_cast<off_t>(file.identity.size));
    file.ended = true;
    file.position = file.filled;
    if (!file.regular || file.chunk.empty()) return;
    for (;;) {
        long long got = readNextChunk(file);
        hashChunk(file, got);
        if (got <= 0) break;
        file.offset += got;
    }
    file.filled = file.position = 0;
}

// The next byte that counts (NULs are dropped), left unread; false at the end.
bool peekByte(TextInput& file, char& byte) {
    while (fillBuffer(file)) {
        byte = file.data[file.position];
        if (byte == ctrlZ) {
            endAtCtrlZ(file);
            return false;
        }
        if (byte != 0) return true;
        ++file.position;
    }
    return false;
}

}  // namespace

bool countRestOfLine(const char* bytes, size_t size, size_t& length) {
    size_t i = 0;
    while (i < size && !endsRun(bytes[i])) ++i;
    length += i;
    // A NUL only interrupts the run; a line end or Ctrl-Z ends the line.
    while (i < size && bytes[i] == 0) {
        ++i;
        while (i < size && !endsRun(bytes[i])) ++i, ++length;
    }
    return i < size;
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
    file.lineEnd = LineEnd::none;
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
            file.lineEnd = LineEnd::ctrlZ;
            endAtCtrlZ(file);
            return true;
        } else {
            ++file.position;
            file.lineEnd = *stop == '\r' ? LineEnd::cr : LineEnd::lf;
            if (*stop == '\r' && peekByte(file, byte) && byte == '\n') {
                ++file.position;
                file.lineEnd = LineEnd::crLf;
            }
            return true;
        }
    }
    return true;
}
