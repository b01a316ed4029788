// The one editor state, and start-up.
#include <new>

#include "console/console.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "files/files.h"
#include "mission/mission.h"
#include "screen/screen.h"

EditorState editor;

namespace {
constexpr int builtInNames = 30;
}

void buildCatalog() {
    // The directory may fill what the built-in names leave; the rest is
    // dropped. A name that a mission file cannot carry (a line end, a ";" or
    // a key in it, outer blanks, ...) would be saved as something else, so
    // it is left out.
    int room = listSize - builtInNames;
    int c = -1;
    for (std::string name = findFirstFile("*.rdl"); !name.empty() && c + 1 < room; name = findNextFile()) {
        name.resize(name.size() - 4);
        if (levelNameSurvivesFile(name)) editor.catalog[++c] = name;
    }
    if (c < 0) c = 0;  // the first entry stays empty
    for (int i = 1; i <= 27; ++i) editor.catalog[++c] = std::string("Level") + char('0' + i / 10) + char('0' + i % 10);
    for (int i = 1; i <= 3; ++i) editor.catalog[++c] = std::string("LevelS") + char('0' + i);
}

namespace {

// Start-up, up to the command loop.
void prepareEditor() {
    // The command line's words are the system's text: the editor holds their
    // code page 437 form, which a name without one does not have.
    bool nameHeld = editorName(commandTail(), editor.missionFileBase);
    if (nameHeld && !editor.missionFileBase.empty()) sayEarlierRecoveries();
    openDisplay();
    editor.versionSuffix = defaultVersion;
    editor.listCapacity = listSize - 1;
    editor.catalog.fill("");
    editor.missionLevels.fill("");
    editor.secretLevels.fill("");
    editor.secretFrom.fill(0);
    // Nothing the editor does before its first screen changes the folder.
    holdFolderListings(true);
    buildCatalog();
    editor.missionName = std::string(defaultTitle) + editor.versionSuffix + ".";
    editor.missionType = defaultType;
    if (!nameHeld) {
        reportFailure("Bad file name");
    } else if (editor.missionFileBase.empty()) {
        editor.missionFileBase = "None";
        lookAtMissionFile();
    } else {
        // Nothing has been edited yet: a mission that cannot be read ends the
        // editor with the report, rather than opening an empty mission whose
        // save would replace the file the user meant to edit.
        try {
            loadMission();
        } catch (const Failure& failure) {
            reportFailure(failure.message);
        }
    }
    noteEarlierRecoveries();
    startHistory();
    editor.barPane = 1;
    editor.mousePresent = mouseReset();
    redrawScreen();
    // The first screen's own look-up, the title's file, from the listing too.
    nameDocument();
    holdFolderListings(false);
}

}  // namespace

std::vector<std::string> enterMissionFolder(const std::vector<std::string>& words, bool always) {
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
    // The words are the system's text, and so is the folder: only the
    // mission's own name is the editor's (separators are ASCII in both).
    size_t start = fileNameStart(joined);
    if (start == 0 || start == joined.size()) return words;
    // The terminal keeps its current folder and the path as typed while the
    // editor's names can spell that path; a folder they cannot spell is
    // still reached by working in it.
    std::string spelt;
    if (!always && editorName(joined.substr(0, start), spelt)) return words;
    if (!changeDirectory(joined.substr(0, start))) return words;
    return {joined.substr(start)};
}

void leaveFolderWithoutMissions() {
    // A read-only folder of levels stays: its catalogue is why the user is there.
    if (!findFirstFile("*.rdl").empty()) return;
    if (!inProgramFolder() && currentFolderTakesNewFiles()) return;
    enterUserDocuments();
}

void startEditor() {
    setSaveForQuestion(saveForQuestion);
    try {
        prepareEditor();
    } catch (const std::bad_alloc&) {
        holdFolderListings(false);
        reportFailure(outOfMemory);
    } catch (...) {
        holdFolderListings(false);
        throw;
    }
    runCommandLoop();
}
