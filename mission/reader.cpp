// The mission file reader. It never rejects a file: every line is tested as
// each kind in turn, and what fits no kind is ignored.
#include <string_view>

#include "console/console.h"
#include "console/files.h"
#include "core/editor_state.h"
#include "mission/mission.h"
#include "screen/screen.h"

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
// plain loop: find_first_of calls memchr once per character.)
size_t commentStart(std::string_view line, size_t from) {
    for (size_t i = from; i < line.size(); ++i)
        if (line[i] == ';' || line[i] == '\t') return i;
    return line.size();
}

std::string_view trimBlanks(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text after the first "=" that follows the key, up to the first ";" or
// tab from position 5 on, without outer blanks.
std::string_view keyValue(std::string_view line) {
    size_t stop = commentStart(line, 4);
    size_t equals = line.find('=', 3);
    if (equals == std::string_view::npos || equals >= stop) return {};
    return trimBlanks(line.substr(equals + 1, stop - equals - 1));
}

// A level line: the text before any ";" or tab, without outer blanks, less
// the four characters of its extension. Fewer than four give no name at all.
std::string_view levelName(std::string_view line) {
    std::string_view name = trimBlanks(line.substr(0, commentStart(line, 0)));
    return name.size() < 4 ? std::string_view{} : name.substr(0, name.size() - 4);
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

void readLine(std::string_view line, int16_t& levelLinesDue, int16_t& secretLinesDue) {
    int slot = takeSlot(editor.numLevels, levelLinesDue);
    if (slot >= 0 && slot < listSize) editor.missionLevels[slot] = levelName(line);

    slot = takeSlot(editor.numSecrets, secretLinesDue);
    size_t comma = line.find(',');
    if (slot >= 0 && slot < listSize && comma != std::string_view::npos) {
        // The name is what stands before ".rdl,": a comma among the first
        // four characters leaves nothing of it.
        editor.secretLevels[slot] = comma >= 4 ? line.substr(0, comma - 4) : std::string_view{};
        editor.secretFrom[slot] = readNumber(line.substr(comma + 1));
    }

    if (startsWithKey(line, "NAME")) editor.missionName = keyValue(line);
    if (startsWithKey(line, "TYPE")) editor.missionType = keyValue(line);
    if (startsWithKey(line, "NUM_LEVELS")) readCount(line, 10, editor.numLevels, levelLinesDue);
    if (startsWithKey(line, "NUM_SECRETS")) readCount(line, 11, editor.numSecrets, secretLinesDue);
}

}  // namespace

void stripMissionExtension() {
    std::string& base = editor.missionFileBase;
    if (base.size() > 3 && base[base.size() - 4] == '.') base.resize(base.size() - 4);
}

void loadMission() {
    stripMissionExtension();
    std::string path = findFileCaseBlind(editor.missionFileBase + ".msn");
    if (path.empty()) {
        redrawScreen();
        return;
    }
    TextInput file;
    std::string failure = openTextFile(file, path);
    if (!failure.empty()) reportFailure(failure);
    int16_t levelLinesDue = 0;
    int16_t secretLinesDue = 0;
    std::string line;
    while (!textFileEnded(file) && readTextLine(file, line)) readLine(line, levelLinesDue, secretLinesDue);
    failure = file.error;
    closeTextFile(file);
    if (!failure.empty()) reportFailure(failure);
    redrawScreen();
}
