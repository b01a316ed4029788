// What an end against the user's will leaves: the mission that was being
// edited, as a save would write it, in a file of its own (NAME.save.msn,
// then NAME.save.1.msn, ...) beside the mission, or in the user's state
// directory where that folder cannot take it. Never over the mission, never
// over an earlier recovery file. A later run that opens the mission names
// what it finds.
#include <new>
#include <string>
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

// NAME: the saved file's name less ".msn"; a name a save refuses ("dir/")
// still leaves a file that can be opened.
std::string recoveryBase() {
    std::string base = missionFileName();
    base.resize(base.size() - 4);
    if (fileNameStart(base) == base.size()) base += "None";
    return base;
}

std::string recoveryName(const std::string& base, int n) {
    return base + (n == 0 ? std::string(".save.msn") : ".save." + std::to_string(n) + ".msn");
}

std::string lastPart(const std::string& path) { return path.substr(fileNameStart(path)); }

// The state folder's place for recovery files, as the system spells it.
std::string recoveryFolder() {
    std::string state = userStateDirectory();
    return state.empty() ? "" : state + pathSeparator + programName;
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
        error = writeNewFile(folder, path, bytes);
        if (!error) return path;
        if (!isFileExistsError(error)) return "";
    }
    error = fileExistsError();
    return "";
}

std::string writeRecoveryFile() {
    std::string bytes;
    try {
        Mission mission = heldMission();
        compactMission(mission);
        bytes = missionBytes(mission, editor.versionSuffix);
    } catch (const std::bad_alloc&) {
        return std::string(programName) + ": unsaved changes are lost: " + outOfMemory + "\n";
    }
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
    setCrashFile(places, bytes);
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

}  // namespace

void noteEarlierRecoveries() {
    std::string base = recoveryBase();
    std::string last = findRecoveries("", base);
    std::string folder = recoveryFolder();
    if (!folder.empty()) {
        std::string inState = findRecoveries(folder, lastPart(base));
        if (last.empty()) last = inState;
    }
    // The title speaks of the mission it names; the end names them all.
    editor.recoveryNote = last.empty() ? "" : last + " holds unsaved changes of an earlier run";
    showDocumentNotes();
}

void afterPass() {
    try {
        prepareCrashRecovery();
    } catch (const std::bad_alloc&) {
        setCrashFile({}, "");  // an abort then writes nothing rather than an older mission
    }
}

std::string finishEditor(int status) {
    setCrashFile({}, "");
    std::string lines;
    if (status > 128 && editor.missionChanged) lines += writeRecoveryFile();
    for (const std::string& path : editor.earlierRecoveries)
        lines += std::string(programName) + ": " + terminalText(path) + " holds unsaved changes of an earlier run\n";
    return lines;
}
