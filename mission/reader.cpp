// The mission file reader. It never rejects a file: every line is tested as
// each kind in turn, and what fits no kind is ignored.
#include <array>
#include <string>
#include <string_view>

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
// tab from position 5 on, without outer blanks.
Part keyValue(std::string_view line) {
    size_t stop = commentStart(line, 4);
    size_t equals = line.find('=', 3);
    if (equals == std::string_view::npos || equals >= stop) return {};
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
void readCount(std::string_view line, size_t keyLength, int16_t& count, int16_t& linesDue) {
    size_t equals = line.find('=', keyLength);
    if (equals != std::string_view::npos) count = readNumber(line.substr(equals + 1));
    linesDue = count;
}

struct LinesDue {
    int16_t levels = 0;
    int16_t secrets = 0;
};

// One line, of every kind that it is. The texts it gives are stored last: the
// one that holds most of the line takes the line's own memory, so that a long
// line is held once, not once as read and once more as stored.
void readLine(Mission& mission, LinesDue& due, std::string& line) {
    struct Store {
        std::string* text;
        Part part;
    };
    Store stores[4];
    int count = 0;

    int slot = takeSlot(mission.numLevels, due.levels);
    if (slot >= 0 && slot < listSize) stores[count++] = {&mission.levels[slot], levelName(line)};

    slot = takeSlot(mission.numSecrets, due.secrets);
    size_t comma = line.find(',');
    if (slot >= 0 && slot < listSize && comma != std::string::npos) {
        // The name is what stands before ".rdl,": a comma among the first
        // four characters leaves nothing of it.
        stores[count++] = {&mission.secrets[slot], {0, comma >= 4 ? comma - 4 : 0}};
        mission.from[slot] = readNumber(std::string_view(line).substr(comma + 1));
    }

    if (startsWithKey(line, "NAME")) stores[count++] = {&mission.name, keyValue(line)};
    if (startsWithKey(line, "TYPE")) stores[count++] = {&mission.type, keyValue(line)};
    if (startsWithKey(line, "NUM_LEVELS")) readCount(line, 10, mission.numLevels, due.levels);
    if (startsWithKey(line, "NUM_SECRETS")) readCount(line, 11, mission.numSecrets, due.secrets);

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

std::string readMission(TextInput& text, Mission& mission) {
    LinesDue due;
    std::string line;
    while (!textFileEnded(text) && readTextLine(text, line)) readLine(mission, due, line);
    return text.error;
}

bool levelNameSurvivesFile(const std::string& name) {
    for (const char* key : {"NAME", "TYPE", "NUM_LEVELS", "NUM_SECRETS"})
        if (startsWithKey(name, key)) return false;
    // The names of nearly every directory: nothing in them means anything to
    // the reader, so they need no trial (start-up lists up to 226 of them).
    bool plain = !name.empty();
    for (char ch : name)
        plain = plain && ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                          ch == '_' || ch == '-' || ch == '.');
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
