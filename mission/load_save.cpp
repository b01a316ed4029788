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

void setMissionChanged(bool changed) {
    editor.missionChanged = changed;
    setDocumentChanged(changed);
}

void loadMission() {
    stripMissionExtension();
    std::string path = findFileCaseBlind(editor.missionFileBase + ".msn");
    if (path.empty()) {
        setMissionChanged(false);
        redrawScreen();
        return;
    }
    // Read into a value of its own: a read that fails leaves the mission as
    // it was.
    Mission mission = heldMission();
    TextInput file;
    std::string failure = openTextFile(file, path);
    try {
        if (failure.empty()) failure = readMission(file, mission);
    } catch (...) {
        closeTextFile(file);
        throw;
    }
    closeTextFile(file);
    if (!failure.empty()) throw Failure{failure};
    holdMission(std::move(mission));
    setMissionChanged(false);
    redrawScreen();
}

void compactMissionList() { compactLevels(editor.missionLevels, editor.numLevels); }
void compactSecretList() { compactSecrets(editor.secretLevels, editor.secretFrom, editor.numSecrets); }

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
        // "dir/" or an extension alone would make a file with no name at all.
        if (base.empty() || base.back() == '/')
            failure = "Bad file name";
        else
            failure = saveTextFile(base + ".msn", missionBytes(mission, editor.versionSuffix));
        if (failure.empty()) holdMission(std::move(mission));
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
