// The mission file reader. It never rejects a file: every line is tested as
// each kind in turn, and what fits no kind is ignored.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "files/files.h"
#include "mission/mission.h"

namespace {

bool startsWithKey(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char ch = line[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        if (ch != key[i]) return false;
    }
    return true;
}

// The first ";" or tab from the given index on, or the line's length. (A
// table: find_first_of calls memchr once per character.)
constexpr std::array<bool, 256> commentStarters = [] {
    std::array<bool, 256> table{};
    table[';'] = table['\t'] = true;
    return table;
}();

size_t commentStart(std::string_view line, size_t from) {
    for (size_t i = from; i < line.size(); ++i)
        if (commentStarters[static_cast<unsigned char>(line[i])]) return i;
    return line.size();
}

// Where a stored text stands in its line.
struct Part {
    size_t start = 0;
    size_t length = 0;
};

Part trimmed(std::string_view line, size_t start, size_t stop) {
    while (start < stop && line[start] == ' ') ++start;
    while (stop > start && line[stop - 1] == ' ') --stop;
    return {start, stop - start};
}

// The text after the first "=" that follows the key, up to the first ";" or
// tab from position 5 on, without outer blanks; none without such an "=".
Part keyValue(std::string_view line, bool& noEquals) {
    size_t stop = commentStart(line, 4);
    size_t equals = line.find('=', 3);
    noEquals = equals == std::string_view::npos || equals >= stop;
    if (noEquals) return {};
    return trimmed(line, equals + 1, stop);
}

// A level line: the text before any ";" or tab, without outer blanks, less
// the four characters of its extension. Fewer than four give no name at all.
Part levelName(std::string_view line) {
    Part name = trimmed(line, 0, commentStart(line, 0));
    if (name.length < 4) return {};
    name.length -= 4;
    return name;
}

// The slot that the next line of a run fills, or -1 when the run is over.
// Slots past the lists are counted as read but hold nothing.
int takeSlot(int16_t count, int16_t& linesDue) {
    if (linesDue <= 0) return -1;
    int slot = count - linesDue;
    --linesDue;
    return slot;
}

// A count line announces as many lines as the count holds afterwards, even
// when it has no "=" and so leaves the count as it was.
void readCount(std::string_view line, size_t keyLength, int16_t& count, int16_t& linesDue, LineRead& seen) {
    size_t equals = line.find('=', keyLength);
    seen.noEquals = equals == std::string_view::npos;
    bool sawDigit = false;
    if (!seen.noEquals) count = readNumber(line.substr(equals + 1), sawDigit);
    seen.noDigits = !sawDigit;
    seen.count = count;
    linesDue = count;
}

struct LinesDue {
    int16_t levels = 0;
    int16_t secrets = 0;
};

// One line, of every kind that it is. The texts it gives are stored last: the
// one that holds most of the line takes the line's own memory, so that a long
// line is held once, not once as read and once more as stored.
void readLine(Mission& mission, LinesDue& due, std::string& line, LineRead& seen) {
    struct Store {
        std::string* text;
        Part part;
    };
    Store stores[4];
    int count = 0;

    int slot = takeSlot(mission.numLevels, due.levels);
    if (slot >= 0) {
        Part name = levelName(line);
        seen.kinds |= levelLineKind;
        seen.levelSlot = slot;
        seen.levelStart = name.start;
        seen.levelLength = name.length;
        if (slot < listSize) stores[count++] = {&mission.levels[slot], name};
    }

    slot = takeSlot(mission.numSecrets, due.secrets);
    size_t comma = line.find(',');
    if (slot >= 0) {
        seen.kinds |= secretLineKind;
        seen.secretSlot = slot;
        seen.noComma = comma == std::string::npos;
        // The name is what stands before ".rdl,": a comma among the first
        // four characters leaves nothing of it.
        seen.secretLength = seen.noComma ? 0 : comma >= 4 ? comma - 4 : 0;
    }
    if (slot >= 0 && slot < listSize && comma != std::string::npos) {
        stores[count++] = {&mission.secrets[slot], {0, seen.secretLength}};
        mission.from[slot] = readNumber(std::string_view(line).substr(comma + 1));
    }

    if (startsWithKey(line, "NAME")) {
        seen.kinds |= nameLineKind;
        stores[count++] = {&mission.name, keyValue(line, seen.noEquals)};
    }
    if (startsWithKey(line, "TYPE")) {
        seen.kinds |= typeLineKind;
        stores[count++] = {&mission.type, keyValue(line, seen.noEquals)};
    }
    if (startsWithKey(line, "NUM_LEVELS")) {
        seen.kinds |= levelCountKind;
        readCount(line, 10, mission.numLevels, due.levels, seen);
    }
    if (startsWithKey(line, "NUM_SECRETS")) {
        seen.kinds |= secretCountKind;
        readCount(line, 11, mission.numSecrets, due.secrets, seen);
    }

    // Each text gets memory of its own size (assigned, a string would keep
    // the memory of a longer text it held before).
    auto copy = [&](const Store& store) { std::string(line, store.part.start, store.part.length).swap(*store.text); };
    int largest = -1;
    for (int i = 0; i < count; ++i)
        if (largest < 0 || stores[i].part.length > stores[largest].part.length) largest = i;
    for (int i = 0; i < count; ++i)
        if (i != largest) copy(stores[i]);
    if (largest < 0) return;
    Part part = stores[largest].part;
    // A short text in a long line's memory would keep all of it.
    if (part.length < line.capacity() / 2) {
        copy(stores[largest]);
        return;
    }
    line.resize(part.start + part.length);
    line.erase(0, part.start);
    *stores[largest].text = std::move(line);
    line = std::string();
}

}  // namespace

std::string readMission(TextInput& text, Mission& mission, ReadRecord* record) {
    LinesDue due;
    std::string line;
    LineRead seen;
    for (bool first = true; !textFileEnded(text) && readTextLine(text, line); first = false) {
        // Notepad's mark of UTF-8 is no part of the first line's key.
        bool mark = first && line.starts_with("\xEF\xBB\xBF");
        if (mark) line.erase(0, 3);
        if (!record) {
            readLine(mission, due, line, seen);
            continue;
        }
        record->byteOrderMark = record->byteOrderMark || mark;
        LineRead& read = record->lines.emplace_back();
        read.text = line;
        read.end = text.lineEnd;
        readLine(mission, due, line, read);
    }
    if (record) record->bytesAfterCtrlZ = text.bytesAfterCtrlZ;
    return text.error;
}

namespace {

constexpr std::string_view keys[] = {"NAME", "TYPE", "NUM_LEVELS", "NUM_SECRETS"};

// Letters, digits, "_", "-" and ".": what nearly every level file's name is
// made of (one look per character; a check reads thousands of names).
constexpr std::array<bool, 256> plainCharacters = [] {
    std::array<bool, 256> table{};
    for (int ch = 0; ch < 256; ++ch)
        table[ch] = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                    ch == '-' || ch == '.';
    return table;
}();

}  // namespace

bool levelNameSurvivesFile(const std::string& name) {
    for (std::string_view key : keys)
        if (startsWithKey(name, key)) return false;
    // The names of nearly every directory: nothing in them means anything to
    // the reader, so they need no trial (start-up lists up to 226 of them).
    bool plain = !name.empty();
    for (size_t i = 0; plain && i < name.size(); ++i) plain = plainCharacters[static_cast<unsigned char>(name[i])];
    if (plain) return true;
    // No key line can claim it, so one file with both lines shows all the
    // rest: a line end that splits a line, a cut, a trim.
    Mission written;
    written.numLevels = written.numSecrets = 1;
    written.levels[0] = written.secrets[0] = name;
    std::string bytes = missionBytes(written, "");
    Mission read;
    TextInput text;
    openTextBytes(text, bytes);
    readMission(text, read);
    return read.levels[0] == name && read.secrets[0] == name && read.numLevels == 1 && read.numSecrets == 1;
}

std::string levelNameFault(const std::string& name) {
    if (levelNameSurvivesFile(name)) return "";
    for (const char* key : {"NUM_LEVELS", "NUM_SECRETS", "NAME", "TYPE"})
        if (startsWithKey(name, key)) return std::string("begins with the key ") + key;
    if (!name.empty() && name.front() == ' ') return "begins with a blank";
    if (!name.empty() && name.back() == ' ') return "ends with a blank";
    const std::pair<char, const char*> faults[] = {
        {';', "holds a ;"},         {'\t', "holds a tab"},      {'\x1a', "holds a Ctrl-Z"}, {'\r', "holds a line end"},
        {'\n', "holds a line end"}, {'\0', "holds a NUL byte"}, {',', "holds a comma"}};
    for (const auto& [ch, fault] : faults)
        if (name.find(ch) != std::string::npos) return fault;
    return "does not read back as itself";
}
