// What an end against the user's will leaves: the mission that was being
// edited, as a save would write it, in a file of its own (NAME.save.msn,
// then NAME.save.1.msn, ...) beside the mission, or in the state folder
// where that folder cannot take it. Never over the mission, never
// over an earlier recovery file. Q with unsaved changes keeps them in the
// state folder only (NAME.HASH.N.msn, the last five of each mission),
// so that a deliberate end leaves nothing in the mission's folder. A later
// run that opens the mission names what it finds.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "core/options.h"
#include "files/files.h"
#include "mission/mission.h"

namespace {

// Enough for any run of ends; past it the names are taken and none is written.
constexpr int recoveryNames = 1000;
// The names an abort tries, each place: enough for the ends of a day's runs.
constexpr int crashNames = 20;

// NAME: the saved file's name less ".msn", as it is spelt on disk; a name a
// save refuses ("dir/") still leaves a file that can be opened.
std::string recoveryBase() {
    std::string base = missionFileOnDisk();
    base.resize(base.size() - 4);
    if (fileNameStart(base) == base.size()) base += "None";
    return base;
}

std::string recoveryName(const std::string& base, int n) {
    return base + (n == 0 ? std::string(".save.msn") : ".save." + std::to_string(n) + ".msn");
}

std::string lastPart(const std::string& path) { return path.substr(fileNameStart(path)); }

// The state folder, as the system spells it, without its last separator.
std::string recoveryFolder() {
    std::string state = stateFolder();
    return state.empty() ? "" : state.substr(0, state.size() - 1);
}

constexpr size_t keptPerMission = 5;
constexpr const char* deleteWhenDone = "; delete it once you have what it holds";

// NAME.HASH. for the kept copies of this mission: the hash of its full path
// tells two missions of one name in two folders apart.
std::string keptPrefix() {
    std::string disk = missionFileOnDisk();
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char ch : currentDirectory() + pathSeparator + disk)
        hash = (hash ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    std::string name = lastPart(disk);
    name.resize(name.size() - 4);
    if (name.empty()) name = "None";
    return name + "." + hex + ".";
}

// The kept copies of this mission in the folder, oldest first, by their numbers.
std::vector<std::pair<unsigned long, std::string>> keptCopies(const std::string& folder) {
    std::vector<std::pair<unsigned long, std::string>> kept;
    if (folder.empty()) return kept;
    std::string prefix = keptPrefix();
    for (std::string name = findFirstFile(folder, "*.msn"); !name.empty(); name = findNextFile()) {
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        kept.push_back({std::stoul(number), name});
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::string keepOnQuit(const std::string& bytes) {
    std::string folder = recoveryFolder();
    FileError error = pathNotFoundError();
    if (!folder.empty() && makeDirectoryTree(folder)) {
        auto kept = keptCopies(folder);
        unsigned long next = kept.empty() ? 1 : kept.back().first + 1;
        std::string name = keptPrefix() + std::to_string(next) + ".msn";
        error = writeNewFile(folder, name, bytes);
        if (!error) {
            kept.push_back({next, name});
            for (size_t i = 0; i + keptPerMission < kept.size(); ++i) removeFile(folder, kept[i].second);
            return std::string(programName) + ": unsaved changes kept in " + terminalText(shownPath(folder, name)) +
                   deleteWhenDone + "\n";
        }
    }
    return std::string(programName) + ": unsaved changes are lost: " + terminalSafe(fileErrorMessage(error)) + "\n";
}

// The first free name in the folder ("" beside the mission, where the name
// may carry the folders typed with it): that name once the bytes are in it,
// or "" with the error. A name that matches an existing one in any letter
// case is taken, as the editor's case-blind open would find that one instead.
std::string writeAtFreeName(const std::string& folder, const std::string& base, const std::string& bytes,
                            FileError& error) {
    std::string name = base;
    size_t start = fileNameStart(base);
    if (folder.empty() && start != 0) {
        // The typed folder as the mission's own lookup finds it, whatever its case.
        std::string found = findDirectoryCaseBlind(base.substr(0, start));
        if (found.empty()) {
            error = pathNotFoundError();
            return "";
        }
        name = (fileNameStart(found) == found.size() ? found : found + pathSeparator) + base.substr(start);
    }
    for (int n = 0; n < recoveryNames; ++n) {
        std::string path = recoveryName(name, n);
        if (!(folder.empty() ? findAnyCaseBlind(path) : findAnyCaseBlind(folder, path)).empty()) continue;
        // No more readable than the file that the work was last loaded from
        // or saved to.
        error = writeNewFile(folder, path, bytes, {editor.missionFile});
        if (!error) return path;
        if (!isFileExistsError(error)) return "";
    }
    error = fileExistsError();
    return "";
}

std::string writeRecoveryFile(bool quitting) {
    std::string bytes;
    try {
        Mission mission = heldMission();
        compactMission(mission);
        bytes = missionBytes(mission, editor.versionSuffix);
    } catch (const std::bad_alloc&) {
        return std::string(programName) + ": unsaved changes are lost: " + outOfMemory + "\n";
    }
    if (quitting) return keepOnQuit(bytes);
    std::string base = recoveryBase();
    FileError error;
    std::string folder;
    std::string path = writeAtFreeName(folder, base, bytes, error);
    if (path.empty()) {
        folder = recoveryFolder();
        FileError stateError;
        if (!folder.empty() && makeDirectoryTree(folder))
            path = writeAtFreeName(folder, lastPart(base), bytes, stateError);
    }
    if (path.empty())
        return std::string(programName) + ": unsaved changes are lost: " + terminalSafe(fileErrorMessage(error)) + "\n";
    return std::string(programName) + ": unsaved changes written to " + terminalText(shownPath(folder, path)) + "\n";
}

// The recovery file's bytes and the names it would take, beside the
// mission and then in the state folder, as an abort's crash path can write
// them: made ready after every pass that leaves unsaved changes.
void prepareCrashRecovery() {
    static std::string preparedBytes, preparedBase;
    if (!editor.missionChanged) {
        if (!preparedBase.empty()) setCrashFile({}, "");
        preparedBytes.clear();
        preparedBase.clear();
        return;
    }
    Mission mission = heldMission();
    compactMission(mission);
    std::string bytes = missionBytes(mission, editor.versionSuffix);
    std::string base = recoveryBase();
    if (bytes == preparedBytes && base == preparedBase) return;
    std::vector<CrashFilePlace> places;
    // The crash path takes paths of the system: the names converted here.
    auto add = [&](const std::string& folder, const std::string& name) {
        for (int n = 0; n < crashNames; ++n) {
            std::string editorPath = recoveryName(name, n), path;
            if (!systemName(editorPath, path)) return;
            if (!folder.empty()) path = folder + pathSeparator + path;
            places.push_back({path, folder,
                              std::string(programName) + ": unsaved changes written to " +
                                  terminalText(shownPath(folder, editorPath)) + "\n"});
        }
    };
    add("", base);
    std::string state = recoveryFolder();
    if (!state.empty()) add(state, lastPart(base));
    setCrashFile(places, bytes, {editor.missionFile});
    preparedBytes = bytes;
    preparedBase = base;
}

void noteFound(const std::string& path) {
    for (const std::string& known : editor.earlierRecoveries)
        if (known == path) return;
    editor.earlierRecoveries.push_back(path);
}

// One place's recovery files ("" beside the mission): the first name, then
// the numbered ones up to the first gap. The last one found, as shown, or "".
std::string findRecoveries(const std::string& folder, const std::string& base) {
    std::string last;
    for (int n = 0; n < recoveryNames; ++n) {
        std::string name = recoveryName(base, n);
        std::string found = folder.empty() ? findFileCaseBlind(name) : findFileCaseBlind(folder, name);
        if (found.empty() && n > 0) break;
        if (!found.empty()) noteFound(last = folder.empty() ? found : shownPath(folder, found));
    }
    return last;
}

// A recovery file's name, NAME.save.msn or NAME.save.N.msn: the length of
// NAME, or 0.
size_t recoveryOfLength(const std::string& name) {
    std::string upper = name;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".MSN") != 0) return 0;
    std::string rest = upper.substr(0, upper.size() - 4);
    size_t dot = rest.rfind('.');
    if (dot != std::string::npos && dot + 1 < rest.size() &&
        rest.find_first_not_of("0123456789", dot + 1) == std::string::npos)
        rest.resize(dot);
    if (rest.size() <= 5 || rest.compare(rest.size() - 5, 5, ".SAVE") != 0) return 0;
    return rest.size() - 5;
}

}  // namespace

void noteEarlierRecoveries() {
    std::string base = recoveryBase();
    std::string last = findRecoveries("", base);
    std::string folder = recoveryFolder();
    if (!folder.empty()) {
        std::string inState = findRecoveries(folder, lastPart(base));
        if (last.empty()) last = inState;
    }
    auto kept = keptCopies(folder);
    for (const auto& copy : kept) noteFound(shownPath(folder, copy.second));
    if (last.empty() && !kept.empty()) last = shownPath(folder, kept.back().second);
    // The title speaks of the mission it names; the end names them all.
    editor.recoveryNote = last.empty() ? "" : last + " holds unsaved changes of an earlier run" + deleteWhenDone;
    showDocumentNotes();
    // A recovery file opened to take its changes in: once they are saved as
    // the mission it was written for, it has done its work.
    editor.openedRecovery.clear();
    editor.recoveryFor.clear();
    std::string disk = missionFileOnDisk();
    size_t length = recoveryOfLength(lastPart(disk));
    std::string found = findFileCaseBlind(disk);
    if (length > 0 && !found.empty()) {
        editor.openedRecoveryFolder = currentDirectory();
        editor.openedRecovery = found;
        editor.recoveryFor = disk.substr(0, fileNameStart(disk) + length) + ".msn";
    }
}

void afterPass() {
    try {
        prepareCrashRecovery();
    } catch (const std::bad_alloc&) {
        setCrashFile({}, "");  // an abort then writes nothing rather than an older mission
    }
}

void sayEarlierRecoveries() {
    noteEarlierRecoveries();
    if (editor.earlierRecoveries.empty() || standardErrorOnDisplay()) return;
    for (const std::string& path : editor.earlierRecoveries)
        std::fprintf(stderr, "%s: %s holds unsaved changes of an earlier run%s\n", programName,
                     terminalText(path).c_str(), deleteWhenDone);
    std::fflush(stderr);
}

void noteMissionSaved() {
    if (editor.openedRecovery.empty() || currentDirectory() != editor.openedRecoveryFolder) return;
    // The mission it was written for, found as it is spelt on disk now.
    std::string saved = findFileCaseBlind(missionFileOnDisk());
    std::string recovery = editor.openedRecovery;
    if (saved.empty() || saved != findFileCaseBlind(editor.recoveryFor) || saved == recovery) return;
    editor.openedRecovery.clear();
    FileError error = removeFile("", recovery);
    std::string shown = shownPath("", recovery);
    std::string line = !error ? shown + " removed: what it held is saved in " + shownPath("", saved)
                              : shown + " stays: " + fileErrorMessage(error);
    editor.endNotes += std::string(programName) + ": " + terminalText(line) + "\n";
    if (error) return;
    auto& known = editor.earlierRecoveries;
    known.erase(std::remove_if(known.begin(), known.end(),
                               [&](const std::string& path) { return path == recovery || path == shown; }),
                known.end());
}

namespace {

// The text of the entry that waits, where it is the title's or a "from"
// number's, into the mission, as Enter would have put it: true when that
// changed the mission.
bool takeOpenEntry() {
    if (openEntryText().empty()) return false;
    if (editor.entryField == EntryField::title) {
        std::string title;
        if (!openEntryAsText(title) || title == editor.missionName) return false;
        editor.missionName = title;
        return true;
    }
    int16_t from = 0;
    int c = editor.entrySlot;
    if (editor.entryField != EntryField::from || c < 0 || c >= listSize || !openEntryAsInteger(from) ||
        from == editor.secretFrom[c])
        return false;
    editor.secretFrom[c] = from;
    return true;
}

}  // namespace

std::string finishEditor(int status) {
    setCrashFile({}, "");
    std::string lines = editor.endNotes;
    if (status > 128 && takeOpenEntry()) editor.missionChanged = true;
    bool quitting = status == 0 && editor.quitting;
    if ((status > 128 || quitting) && editor.missionChanged) lines += writeRecoveryFile(quitting);
    for (const std::string& path : editor.earlierRecoveries)
        lines += std::string(programName) + ": " + terminalText(path) + " holds unsaved changes of an earlier run" +
                 deleteWhenDone + "\n";
    return lines;
}
