// The editor's load and save: the mission it holds, read from and written to
// its file, then the screen drawn again.
#include <string>

#include "console/console.h"
#include "core/editor_state.h"
#include "files/files.h"
#include "mission/mission.h"
#include "screen/screen.h"

void stripMissionExtension() {
    std::string& base = editor.missionFileBase;
    if (base.size() > 3 && base[base.size() - 4] == '.') base.resize(base.size() - 4);
}

Mission heldMission() {
    Mission mission;
    mission.name = editor.missionName;
    mission.type = editor.missionType;
    mission.numLevels = editor.numLevels;
    mission.numSecrets = editor.numSecrets;
    mission.levels = editor.missionLevels;
    mission.secrets = editor.secretLevels;
    mission.from = editor.secretFrom;
    return mission;
}

// Exchanged, not assigned: a string assigned a short one keeps its old
// memory, and a long text held before would stay held beside the new one.
void holdMission(Mission&& mission) {
    editor.missionName.swap(mission.name);
    editor.missionType.swap(mission.type);
    editor.numLevels = mission.numLevels;
    editor.numSecrets = mission.numSecrets;
    editor.missionLevels.swap(mission.levels);
    editor.secretLevels.swap(mission.secrets);
    editor.secretFrom = mission.from;
}

std::string missionFileOnDisk() {
    std::string name = missionFileName();
    std::string found = findFileCaseBlind(name);
    return found.empty() ? name : found;
}

void showDocumentNotes() {
    // Without the final line end: one line is the note's own.
    std::string notes = editor.copyNotes.substr(0, editor.copyNotes.empty() ? 0 : editor.copyNotes.size() - 1);
    if (!editor.recoveryNote.empty()) notes += (notes.empty() ? "" : "\n") + editor.recoveryNote;
    setDocumentNote(notes);
}

void setMissionChanged(bool changed) {
    if (changed)
        openMissionStep();
    else
        noteMissionOnDisk();
    editor.missionChanged = changed;
    setDocumentChanged(changed);
}

namespace {

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// Where a copy of a file's previous content is: the user learns of it
// before anything else is done with the file, for as long as the program
// runs and when it ends.
void noteCopy(const std::string& of, const std::string& copy, const char* what = "the previous content of ") {
    std::string note = what + of + " is in " + copy;
    if (("\n" + editor.copyNotes).find("\n" + note + "\n") == std::string::npos) editor.copyNotes += note + "\n";
    showDocumentNotes();
}

// The copies that saves cut short left behind.
void noteCopies(const std::string& path) {
    for (const std::string& copy : previousContentCopies(path)) noteCopy(path, copy);
}

// What saves of a file not yet there were writing when they were cut short.
void noteUnfinishedSaves(const std::string& name) {
    for (const std::string& bytes : unfinishedSaves(name)) noteCopy(name, bytes, "what an unfinished save wrote to ");
}

}  // namespace

void loadMission() {
    stripMissionExtension();
    const std::string name = editor.missionFileBase + ".msn";
    std::string path = findFileCaseBlind(name);
    TextInput file;
    std::string failure;
    if (path.empty()) {
        // Not an ordinary file, but something under the name: a chain of
        // links too long, a link that the kernel does not follow here. The
        // open's failure is reported; a name that names nothing, a dangling
        // link or a folder starts an empty mission.
        std::string other = findAnyCaseBlind(name);
        if (!other.empty() && findDirectoryCaseBlind(other).empty()) failure = openTextFile(file, other);
        closeTextFile(file);
        if (!failure.empty() && failure != "Path not found") throw Failure{failure};
        removeStaleTemporaryFiles(name);
        noteUnfinishedSaves(name);
        editor.missionFile = FileIdentity{};
        editor.missionFile.known = true;
        editor.missionFileFor = editor.missionFileBase;
        setMissionChanged(false);
        redrawScreen();
        return;
    }
    removeStaleTemporaryFiles(path);
    noteCopies(path);
    // Read into a value of its own: a read that fails leaves the mission as
    // it was.
    Mission mission = heldMission();
    failure = openTextFile(file, path);
    try {
        if (failure.empty()) failure = readMission(file, mission);
    } catch (...) {
        closeTextFile(file);
        throw;
    }
    closeTextFile(file);
    if (!failure.empty()) throw Failure{failure};
    holdMission(std::move(mission));
    editor.missionFile = file.identity;
    editor.missionFileFor = editor.missionFileBase;
    setMissionChanged(false);
    redrawScreen();
}

void lookAtMissionFile() {
    const std::string name = editor.missionFileBase + ".msn";
    std::string path = findFileCaseBlind(name);
    removeStaleTemporaryFiles(path.empty() ? name : path);
    editor.missionFile = FileIdentity{};
    editor.missionFile.known = true;
    editor.missionFileFor = editor.missionFileBase;
    if (path.empty()) {
        noteUnfinishedSaves(name);
        return;
    }
    noteCopies(path);
    TextInput file;
    if (openTextFile(file, path).empty()) editor.missionFile = file.identity;
    closeTextFile(file);
}

void saveMission() {
    // The save works on a copy: a save that fails leaves the lists, the
    // counts and the name as they were.
    std::string typedBase = editor.missionFileBase;
    stripMissionExtension();
    const std::string& base = editor.missionFileBase;
    std::string failure;
    try {
        Mission mission = heldMission();
        compactMission(mission);
        // The file that the load or the last save left is saved over only
        // as it was: a change by another program since is reported first, and
        // a second save goes over it.
        SaveRecord record;
        if (sameName(base, editor.missionFileFor)) record.identity = editor.missionFile;
        // "dir/" (or on Windows "dir\", "C:") or an extension alone would
        // make a file with no name at all.
        if (fileNameStart(base) == base.size())
            failure = "Bad file name";
        else
            failure = saveTextFile(base + ".msn", missionBytes(mission, editor.versionSuffix), record);
        for (const std::string& copy : record.keptCopies) noteCopy(base + ".msn", copy);
        if (failure == fileChanged) editor.missionFile = record.identity;
        if (failure.empty()) {
            holdMission(std::move(mission));
            editor.missionFile = record.identity;
            editor.missionFileFor = base;
        }
    } catch (...) {
        editor.missionFileBase = typedBase;
        throw;
    }
    if (!failure.empty()) {
        editor.missionFileBase = typedBase;
        throw Failure{failure};
    }
    setMissionChanged(false);
    redrawScreen();
}
