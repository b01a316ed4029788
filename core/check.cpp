// msnedit --check: mission files read by the editor's own reader, and what
// would not play, or not come back from a save as it stands, printed in the
// form that compilers use. The reader says what it made of every line; this
// adds what needs the mission's folder (the level files) and the game's
// limits (DOS file names).
#include "core/check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "console/console.h"
#include "core/editor_state.h"
#include "core/options.h"
#include "files/files.h"
#include "mission/mission.h"

namespace {

struct Finding {
    int line;
    bool error;
    std::string message;
};

// A text of the editor's (code page 437) as the terminal can show it, never
// as control codes.
std::string systemText(const std::string& text) {
    std::string system;
    if (!systemName(text, system)) system = text;
    return terminalSafe(system);
}

// A text of the file in a message: cut short when long.
std::string shown(const std::string& text) {
    constexpr size_t longest = 60;
    if (text.size() <= longest) return systemText(text);
    return systemText(text.substr(0, longest)) + "...";
}

std::string quoted(const std::string& text) { return "\"" + shown(text) + "\""; }

std::string upper(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return text;
}

bool endsWithRdl(std::string_view text) {
    if (text.size() < 4) return false;
    std::string_view end = text.substr(text.size() - 4);
    return end[0] == '.' && (end[1] | 32) == 'r' && (end[2] | 32) == 'd' && (end[3] | 32) == 'l';
}

std::string plural(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The names the game holds itself, whatever the folder has (a name in
// capitals).
bool builtInName(const std::string& key) {
    const std::string& up = key;
    if (up.size() != 7 || up.compare(0, 5, "LEVEL") != 0) return false;
    if (up[5] == 'S') return up[6] >= '1' && up[6] <= '3';
    int number = (up[5] - '0') * 10 + (up[6] - '0');
    return up[5] >= '0' && up[5] <= '9' && up[6] >= '0' && up[6] <= '9' && number >= 1 && number <= 27;
}

// The characters a DOS file name may hold besides letters and digits (and
// those of the upper half of the code page).
constexpr std::array<bool, 256> dosCharacters = [] {
    std::array<bool, 256> table{};
    for (int ch = 128; ch < 256; ++ch) table[ch] = true;
    for (char ch = 'A'; ch <= 'Z'; ++ch) table[static_cast<unsigned char>(ch)] = table[ch + 32] = true;
    for (char ch = '0'; ch <= '9'; ++ch) table[static_cast<unsigned char>(ch)] = true;
    for (char ch : std::string_view("!#$%&'()-@^_`{}~")) table[static_cast<unsigned char>(ch)] = true;
    return table;
}();

// Why DOS could not hold the name (a name without its extension, or a whole
// file name of a name and an extension), "" when it can: at most eight
// characters, a dot and three, of the characters DOS allows.
std::string dosNameFault(std::string_view name, bool withExtension) {
    size_t dot = withExtension ? name.rfind('.') : std::string_view::npos;
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty()) return "nothing before the extension";
    if (base.size() > 8) return "more than 8 characters before the extension";
    if (extension.size() > 3) return "more than 3 characters after the dot";
    for (std::string_view part : {base, extension})
        for (char ch : part)
            if (!dosCharacters[static_cast<unsigned char>(ch)])
                return "it holds " + (ch == ' ' ? std::string("a blank") : "\"" + shown(std::string(1, ch)) + "\"") +
                       ", which DOS does not allow";
    return "";
}

// The level files of each folder, listed once a run as the catalogue lists
// them, by their names in capitals.
using LevelFiles = std::unordered_map<std::string, std::unordered_set<std::string>>;

const std::unordered_set<std::string>& levelFilesIn(LevelFiles& levelFiles, const std::string& folder) {
    auto found = levelFiles.find(folder);
    if (found != levelFiles.end()) return found->second;
    std::unordered_set<std::string>& names = levelFiles[folder];
    for (std::string name = findFirstFile(folder, "*.rdl"); !name.empty(); name = findNextFile())
        names.insert(upper(name.substr(0, name.size() - 4)));
    return names;
}

// What the counted lines of one count line came to.
struct Run {
    int line = 0;  // the count line
    int16_t count = 0;
    int taken = 0;  // lines taken for it
};

// One file's findings.
struct FileCheck {
    std::string folder;  // the mission's folder, as the system spells it ("" the current one)
    std::string name;    // the mission file's name in it
    LevelFiles* levelFiles = nullptr;
    std::vector<Finding> findings;
    Mission mission;
    ReadRecord record;
    std::set<int> faultyLines;  // counted lines already found at fault, whose names are not checked again
};

void addError(FileCheck& check, int line, const std::string& message) {
    check.findings.push_back({line, true, message});
}
void addWarning(FileCheck& check, int line, const std::string& message) {
    check.findings.push_back({line, false, message});
}

const char* keyOf(uint8_t kinds) {
    if (kinds & nameLineKind) return "name";
    if (kinds & typeLineKind) return "type";
    if (kinds & levelCountKind) return "num_levels";
    if (kinds & secretCountKind) return "num_secrets";
    return nullptr;
}

// A line that a counted run took: the faults of its shape, which make the
// count's lines tell another story than the file shows. True when the line
// gave a name worth checking further. (Messages are made only for a fault:
// a clean mission costs little more than its reading.)
bool checkTakenLine(FileCheck& check, int number, const LineRead& line, bool secret, const Run& run) {
    std::string_view text = line.text;
    size_t first = text.find_first_not_of(" \t");
    const char* key = keyOf(line.kinds);
    bool alsoSecret = !secret && (line.kinds & secretLineKind);
    bool blank = first == std::string_view::npos;
    bool comment = !blank && text[first] == ';';
    bool fromLines = key || alsoSecret || blank || comment;
    // The text before any ";" or tab, without outer blanks, ends in the
    // extension that the reader cuts off; a secret line's text before its comma.
    size_t stop = 0;
    if (secret)
        stop = text.find(',');
    else
        while (stop < text.size() && text[stop] != ';' && text[stop] != '\t') ++stop;
    std::string_view named = text.substr(0, stop);
    if (!secret) named = named.substr(0, named.find_last_not_of(' ') + 1);
    bool noRdl = !endsWithRdl(named);
    if (!fromLines && !(secret && line.noComma) && !noRdl) return true;

    std::string what =
        secret ? "secret level " + std::to_string(line.secretSlot + 1) : "level " + std::to_string(line.levelSlot + 1);
    std::string countSays = ": the count " + std::to_string(run.count) + " (line " + std::to_string(run.line) +
                            ") is larger than the " + (secret ? "secret levels" : "levels") + " that follow";
    if (key)
        addError(check, number,
                 std::string("the ") + key + " line " + quoted(line.text) + " is taken as " + what + countSays);
    else if (alsoSecret)
        addError(check, number,
                 "the line " + quoted(line.text) + " is taken as " + what + " and as secret level " +
                     std::to_string(line.secretSlot + 1) + countSays);
    else if (blank)
        addError(check, number, "an empty line is taken as " + what + countSays);
    else if (comment)
        addError(check, number, "the comment line " + quoted(line.text) + " is taken as " + what + countSays);
    else if (secret && line.noComma)
        addError(check, number, what + " is read from " + quoted(line.text) + ", which has no comma: nothing is read");
    else if (secret)
        addError(check, number,
                 what + " (" + shown(line.text.substr(0, line.secretLength)) + ") is read from " + quoted(line.text) +
                     ": the four characters before its comma are not .rdl");
    else
        addError(check, number,
                 what + " (" + shown(line.text.substr(line.levelStart, line.levelLength)) + ") is read from " +
                     quoted(line.text) + ", whose last four characters are not .rdl");
    return false;
}

void checkLines(FileCheck& check) {
    const std::vector<LineRead>& lines = check.record.lines;
    Run levels, secrets;
    int nameLine = 0, typeLine = 0, lfLines = 0, crLines = 0, firstLf = 0, firstCr = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineRead& line = lines[i];
        int number = static_cast<int>(i) + 1;
        if (line.end == LineEnd::lf && lfLines++ == 0) firstLf = number;
        if (line.end == LineEnd::cr && crLines++ == 0) firstCr = number;

        if (line.kinds & levelLineKind) {
            ++levels.taken;
            if (line.levelSlot < listSize && !checkTakenLine(check, number, line, false, levels))
                check.faultyLines.insert(number);
        }
        if (line.kinds & secretLineKind) {
            ++secrets.taken;
            if (line.secretSlot < listSize && !checkTakenLine(check, number, line, true, secrets))
                check.faultyLines.insert(number);
        }

        for (auto [kind, seenOn, what] :
             {std::tuple{nameLineKind, &nameLine, "title"}, {typeLineKind, &typeLine, "type"}}) {
            if (!(line.kinds & kind)) continue;
            const char* key = kind == nameLineKind ? "name" : "type";
            if (*seenOn != 0)
                addWarning(check, number,
                           std::string("a second ") + key + " line: the last one counts (the one before is line " +
                               std::to_string(*seenOn) + ")");
            if (line.noEquals)
                addWarning(check, number,
                           std::string("the ") + key + " line " + quoted(line.text) +
                               " has no \"=\" after its key: the " + what + " becomes empty");
            *seenOn = number;
        }

        for (auto [kind, run, key, many] : {std::tuple{levelCountKind, &levels, "num_levels", "levels"},
                                            {secretCountKind, &secrets, "num_secrets", "secret levels"}}) {
            if (!(line.kinds & kind)) continue;
            if (run->line != 0 && !(line.kinds & (levelLineKind | secretLineKind)))
                addWarning(check, number,
                           std::string("a second ") + key + " line: the " + many +
                               " are read again from the first one (the count before is line " +
                               std::to_string(run->line) + ")");
            *run = Run{number, line.count, 0};
            if (line.noEquals)
                addError(check, number,
                         std::string("the ") + key + " line " + quoted(line.text) + " has no \"=\": the count stays " +
                             std::to_string(line.count));
            else if (line.noDigits)
                addError(check, number,
                         std::string("the ") + key + " line " + quoted(line.text) +
                             " holds no number: the count is read as 0");
            else if (line.count < 0)
                addError(check, number,
                         std::string("the count ") + std::to_string(line.count) + " (" + key + ") is below 0: no " +
                             many + " are read");
            else if (line.count > listSize)
                addError(check, number,
                         std::string("the count ") + std::to_string(line.count) + " (" + key + ") is above the " +
                             std::to_string(listSize) + " slots: " + many + " " + std::to_string(listSize + 1) +
                             " to " + std::to_string(line.count) + " are not read");
        }

        if (line.kinds == 0) {
            // Lines that the reader leaves: a key that does not begin the line,
            // or levels that no count takes in.
            size_t first = line.text.find_first_not_of(" \t");
            std::string rest = first == std::string::npos ? "" : upper(line.text.substr(first));
            bool key = false;
            for (const char* name : {"NAME", "TYPE", "NUM_LEVELS", "NUM_SECRETS"}) key = key || rest.starts_with(name);
            std::string level = line.text.substr(0, line.text.find_first_of(";\t"));
            size_t end = level.find_last_not_of(' ');
            level = end == std::string::npos ? "" : level.substr(0, end + 1);
            size_t comma = line.text.find(',');
            if (key && first > 0) {
                addWarning(check, number,
                           "the key line " + quoted(line.text) + " is not read: a key must begin in column 1");
            } else if (comma != std::string::npos && endsWithRdl(line.text.substr(0, comma))) {
                addError(check, number,
                         "the line " + quoted(line.text) + " looks like a secret level, but " +
                             (secrets.line ? "the count " + std::to_string(secrets.count) + " (line " +
                                                 std::to_string(secrets.line) + ") leaves it out"
                                           : std::string("no num_secrets line comes before it")));
            } else if (endsWithRdl(level)) {
                addError(check, number,
                         "the line " + quoted(line.text) + " looks like a level, but " +
                             (levels.line ? "the count " + std::to_string(levels.count) + " (line " +
                                                std::to_string(levels.line) + ") leaves it out"
                                          : std::string("no num_levels line comes before it")));
            }
        }
    }
    for (auto [run, many] : {std::pair{&levels, "levels"}, {&secrets, "secret levels"}})
        if (run->line != 0 && run->taken < run->count)
            addError(check, run->line,
                     "the count " + std::to_string(run->count) + " (line " + std::to_string(run->line) +
                         ") is larger than the " + many + " that follow: the file ends after " +
                         std::to_string(run->taken));

    if (typeLine != 0) {
        std::string type = upper(check.mission.type);
        if (type != "NORMAL" && type != "ANARCHY")
            addWarning(
                check, typeLine,
                "the type " + quoted(check.mission.type) + " is not one that the T key offers (normal, anarchy)");
    }
    if (lfLines > 0)
        addWarning(check, firstLf,
                   "the line ends with LF alone (" + plural(lfLines, "line", "lines") +
                       " in all): a save ends every line with CR LF");
    if (crLines > 0)
        addWarning(check, firstCr,
                   "the line ends with CR alone (" + plural(crLines, "line", "lines") +
                       " in all): a save ends every line with CR LF");
    if (check.record.byteOrderMark)
        addWarning(check, 1,
                   "a UTF-8 byte-order mark stands before the first line: it is skipped, and a save leaves it out");
    int last = static_cast<int>(lines.size());
    if (check.record.bytesAfterCtrlZ) {
        int at = last > 0 && lines.back().end == LineEnd::ctrlZ ? last : last + 1;
        addWarning(check, at,
                   "a Ctrl-Z ends the file here: the bytes after it are not read, and a save leaves them out");
    }
    if (last > 0 && lines.back().end == LineEnd::none)
        addWarning(check, last, "the last line has no line end: a save ends it with CR LF");
}

// The mission as the editor holds it once read: its levels against the
// folder, the game's names, the counts and one another.
void checkLevels(FileCheck& check) {
    const Mission& mission = check.mission;
    const std::vector<LineRead>& lines = check.record.lines;
    // The line that last filled each slot.
    std::vector<int> levelLine(listSize, 0), secretLine(listSize, 0);
    int lastCount = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineRead& line = lines[i];
        if (line.kinds & levelCountKind) lastCount = static_cast<int>(i) + 1;
        if ((line.kinds & levelLineKind) && line.levelSlot < listSize)
            levelLine[line.levelSlot] = static_cast<int>(i) + 1;
        if ((line.kinds & secretLineKind) && line.secretSlot < listSize && !line.noComma)
            secretLine[line.secretSlot] = static_cast<int>(i) + 1;
    }
    const std::string& folder = check.folder;
    // A name in capitals, and where it stands first: its slot, the secret
    // slots after the levels'.
    std::unordered_map<std::string, int> placed;
    placed.reserve(2 * listSize);
    const std::unordered_set<std::string>* files = nullptr;
    auto slotName = [](int slot) {
        return slot < listSize ? "level " + std::to_string(slot + 1)
                               : "secret level " + std::to_string(slot - listSize + 1);
    };
    int levelsNamed = 0;
    int numLevels = std::min<int>(mission.numLevels, listSize);
    int numSecrets = std::min<int>(mission.numSecrets, listSize);
    for (int pass = 0; pass < 2; ++pass) {
        bool secret = pass == 1;
        int count = secret ? numSecrets : numLevels;
        for (int k = 0; k < count; ++k) {
            const std::string& name = secret ? mission.secrets[k] : mission.levels[k];
            int line = secret ? secretLine[k] : levelLine[k];
            if (name.empty()) continue;
            if (!secret) ++levelsNamed;
            if (check.faultyLines.count(line)) continue;
            int slot = secret ? listSize + k : k;
            auto called = [&] { return slotName(slot) + " (" + shown(name) + ")"; };
            if (std::string fault = levelNameFault(name); !fault.empty()) {
                addError(check, line, called() + " is a name that the catalogue cannot list: it " + fault);
                continue;
            }
            std::string key = upper(name);
            if (!files) files = &levelFilesIn(*check.levelFiles, folder);
            if (!builtInName(key) && !files->count(key))
                addError(check, line, called() + " has no file " + shown(name) + ".rdl in the mission's folder");
            if (std::string fault = dosNameFault(name, false); !fault.empty())
                addWarning(check, line, called() + " is not a DOS file name: " + fault);
            auto [at, first] = placed.emplace(std::move(key), slot);
            if (!first) addWarning(check, line, called() + " is placed twice: it is also " + slotName(at->second));
            if (secret) {
                int from = mission.from[k];
                if (from < 1 || from > mission.numLevels)
                    addError(check, line,
                             called() + " is reached from level " + std::to_string(from) + ", but the mission has " +
                                 (mission.numLevels > 0 ? plural(mission.numLevels, "level", "levels")
                                                        : std::string("no level")));
            }
        }
    }
    if (levelsNamed == 0) addError(check, lastCount, "the mission has no level");
}

}  // namespace

namespace {

// Prints one file's findings, in the order of its lines; counts them.
void report(std::FILE* out, const std::string& shownPath, std::vector<Finding>& findings, int& errors, int& warnings) {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    for (const Finding& finding : findings) {
        std::fprintf(out, "%s:%d: %s: %s\n", shownPath.c_str(), finding.line, finding.error ? "error" : "warning",
                     finding.message.c_str());
        ++(finding.error ? errors : warnings);
    }
}

// One mission file, given as the file layer takes it.
std::vector<Finding> checkFile(const std::string& folder, const std::string& name, LevelFiles& levelFiles) {
    FileCheck check;
    check.folder = folder;
    check.name = name;
    check.levelFiles = &levelFiles;
    if (std::string fault = dosNameFault(name, true); !fault.empty())
        addWarning(check, 0, "the mission's file name " + shown(name) + " is not a DOS file name: " + fault);
    check.mission.name = std::string(defaultTitle) + defaultVersion + ".";
    check.mission.type = defaultType;
    check.record.lines.reserve(2 * listSize + 8);
    TextInput file;
    std::string failure;
    try {
        failure = openTextFile(file, folder, name);
        if (failure.empty()) failure = readMission(file, check.mission, &check.record);
    } catch (const std::bad_alloc&) {
        failure = outOfMemory;
    }
    closeTextFile(file);
    if (!failure.empty()) {
        check.findings.clear();
        addError(check, 0, "cannot read the file: " + failure);
        return check.findings;
    }
    checkLines(check);
    checkLevels(check);
    return check.findings;
}

}  // namespace

int checkMissions(const std::vector<std::string>& paths, bool strict, std::FILE* out) {
    int errors = 0, warnings = 0;
    LevelFiles levelFiles;
    for (const std::string& given : paths) {
        // The path is the system's: its folders stay as the system spells
        // them, the file's own name is the editor's.
        std::string shownGiven = terminalSafe(given);
        if (!isFolder(given)) {
            size_t start = fileNameStart(given);
            std::string name;
            std::vector<Finding> findings;
            if (start == given.size() || !editorName(given.substr(start), name))
                findings.push_back({0, true, "cannot read the file: Bad file name"});
            else
                findings = checkFile(given.substr(0, start), name, levelFiles);
            report(out, shownGiven, findings, errors, warnings);
            continue;
        }
        // A folder: every mission file in it.
        std::vector<std::string> names;
        for (std::string name = findFirstFile(given, "*.msn"); !name.empty(); name = findNextFile())
            names.push_back(name);
        if (names.empty()) {
            std::vector<Finding> findings{{0, false, "the folder holds no mission file (.msn)"}};
            report(out, shownGiven, findings, errors, warnings);
        }
        std::string shownFolder = shownGiven;
        if (fileNameStart(given) != given.size()) shownFolder += pathSeparator;
        for (const std::string& name : names) {
            std::vector<Finding> findings = checkFile(given, name, levelFiles);
            report(out, shownFolder + systemText(name), findings, errors, warnings);
        }
    }
    return errors > 0 || (strict && warnings > 0) ? 1 : 0;
}
