// The command loop: one key text per pass, through the two dispatch tables.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "console/console.h"
#include "console/mouse_driver.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "core/options.h"
#include "files/files.h"
#include "mission/mission.h"
#include "screen/screen.h"

namespace {

void upperCase(std::string& text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
}

int16_t& activeTop() { return editor.paneTop[editor.activePane]; }

int16_t topLimit() { return editor.activePane == paneSecret ? editor.listCapacity - 7 : editor.listCapacity - 17; }

int16_t pageStep() { return editor.activePane == paneSecret ? 8 : 18; }

void setMoves(int16_t rows, int16_t pane) {
    editor.moveRows = rows;
    editor.movePane = pane;
}

// The entry at the file box; an empty entry keeps the name.
void enterFileBase() {
    placeCursor(2, 3);
    std::string entered = enterText();
    if (entered.empty() || entered == editor.missionFileBase) return;
    editor.missionFileBase = entered;
    setMissionChanged(true);
}

// A load or save that fails is shown and editing goes on: the work of the
// command is undone (loadMission and saveMission change nothing when they
// fail), and what the command did before it stays, as F1's emptied lists
// and the name it took; F3's new name is dropped with its failed save.
void reportAndRedraw(const std::string& message) {
    showFailure(message);
    redrawScreen();
}

// True when the work was done.
template <typename Work>
bool fileCommand(Work work) {
    try {
        work();
        return true;
    } catch (const Failure& failure) {
        reportAndRedraw(failure.message);
    } catch (const std::bad_alloc&) {
        reportAndRedraw(outOfMemory);
    }
    return false;
}

// Emptied with their memory: a long name must not stay held while the next
// mission is read.
void emptyList(LevelList& list) {
    for (std::string& name : list) std::string().swap(name);
}

bool anyEntry(const LevelList& list) {
    for (const std::string& name : list)
        if (!name.empty()) return true;
    return false;
}

// What F1 empties before it reads: a change while no load has succeeded.
void emptyMissionLists() {
    bool anyFrom = std::any_of(editor.secretFrom.begin(), editor.secretFrom.end(), [](int16_t n) { return n != 0; });
    if (anyEntry(editor.missionLevels) || anyEntry(editor.secretLevels) || anyFrom || editor.numLevels != 0 ||
        editor.numSecrets != 0)
        setMissionChanged(true);
    emptyList(editor.missionLevels);
    emptyList(editor.secretLevels);
    editor.secretFrom.fill(0);
    editor.numLevels = 0;
    editor.numSecrets = 0;
}

// The catalogue of the folder the editor works in now.
void catalogAnew() {
    editor.catalog.fill("");
    buildCatalog();
}

// The folder (as the system spells it) becomes the one the editor works in,
// with its catalogue, as if started there.
bool workInFolder(const std::string& folder) {
    if (!changeDirectory(folder)) return false;
    catalogAnew();
    return true;
}

// F2, Ctrl+S and the close question's Save.
bool saveHeldMission() {
    if (!fileCommand(saveMission)) return false;
    noteMissionSaved();
    return true;
}

void loadAnotherMission() {
    // What the load brings is a change too, even where nothing was emptied.
    openMissionStep();
    emptyMissionLists();
    enterFileBase();
    // In a window, as a drop: a name in a folder that is there is loaded in it.
    size_t start = fileNameStart(editor.missionFileBase);
    std::string folder;
    if (editor.followFolders && start > 0 && start < editor.missionFileBase.size() &&
        systemName(editor.missionFileBase.substr(0, start), folder) && workInFolder(folder))
        editor.missionFileBase.erase(0, start);
    if (fileCommand(loadMission)) noteEarlierRecoveries();
}

void saveUnderAnotherName() {
    std::string before = editor.missionFileBase;
    bool changedBefore = editor.missionChanged;
    enterFileBase();
    bool saved = fileCommand([&] {
        try {
            saveMission();
        } catch (...) {
            editor.missionFileBase = before;
            setMissionChanged(changedBefore);
            throw;
        }
    });
    if (saved) noteMissionSaved();
}

void toggleType() {
    if (editor.mousePresent == 1) mouseHideCursor();
    std::string upper = editor.missionType;
    upperCase(upper);
    editor.missionType = upper == "NORMAL" ? "anarchy" : "normal";
    setMissionChanged(true);
    drawFrame(1, 3, 61, 80, " Type:  " + editor.missionType + "  ");
}

void changeFileName() {
    if (editor.mousePresent == 1) mouseHideCursor();
    enterFileBase();
    drawFileBox();
}

void changeMissionName() {
    if (editor.mousePresent == 1) mouseHideCursor();
    placeCursor(2, 21);
    editor.entryField = EntryField::title;
    std::string entered = enterText();
    editor.entryField = EntryField::none;
    if (entered != editor.missionName) setMissionChanged(true);
    editor.missionName = entered;
    drawFrame(1, 3, 20, 60, editor.missionName);
}

bool activePaneValid() { return editor.activePane >= paneCatalog && editor.activePane <= paneSecret; }

// The loop sleeps between keys, so it must not skip a pass that would still
// change something: the first pass after a full redraw lays the bar out
// again, the pass after a mouse scroll brings the cursor back under the bar,
// and each pass shows the pointer once more until its hide count is back to
// zero. A key the mouse left is due at once.
bool passDue() {
    if (!editor.pendingKey.empty()) return true;
    int p = editor.activePane;
    if (!activePaneValid() || editor.barPane != p) return true;
    if (editor.paneCursor[p] != editor.paneTop[p] + editor.barY / 14 - 5) return true;
    return editor.mousePresent == 1 && !mousePointerShown();
}

bool isMissionPath(const std::string& path) {
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    upperCase(extension);
    return extension == ".MSN";
}

}  // namespace

bool saveForQuestion() { return saveHeldMission(); }

void openDroppedMission() {
    std::string dropped = takeDroppedFile();
    if (dropped.empty()) return;
    // The system's path: its folder stays as the system spells it, the
    // mission's name is held as the editor holds names (code page 437).
    size_t start = fileNameStart(dropped);
    std::string folder = dropped.substr(0, start), name;
    if (!editorName(dropped.substr(start), name)) name.clear();
    // SDL takes a drop before it names the file: what is no mission is
    // ignored here, and said so where the window does not show it.
    if (!isMissionPath(name) || findFileCaseBlind(folder, name).empty()) {
        std::fprintf(stderr, "%s: %s is no mission file (.msn): not opened\n", programName,
                     terminalText(shownSystemPath(dropped)).c_str());
        return;
    }
    if (editor.missionChanged) {
        switch (askToSaveChanges()) {
        case SaveAnswer::save:
            if (!saveForQuestion()) return;
            break;
        case SaveAnswer::discard: break;
        case SaveAnswer::cancel: return;
        }
    }
    openMissionStep();
    if (!folder.empty() && !workInFolder(folder)) {
        std::fprintf(stderr, "%s: cannot work in the folder of %s\n", programName,
                     terminalText(shownSystemPath(dropped)).c_str());
        return;
    }
    emptyMissionLists();
    editor.missionFileBase = name;
    if (fileCommand(loadMission)) noteEarlierRecoveries();
}

void saveChosenMission() {
    std::string chosen = takeSaveAsFile();
    if (chosen.empty()) return;
    // The system's path: its folder as the system spells it, the name as
    // the editor holds names.
    size_t start = fileNameStart(chosen);
    std::string folder = chosen.substr(0, start), name;
    if (!editorName(chosen.substr(start), name) || name.empty()) {
        reportAndRedraw("Bad file name");
        return;
    }
    // Saved in its folder as F3 would save it; a failed save leaves the
    // editor where it was, else it works there (its catalogue, F2). Undo
    // brings back the folder before.
    openMissionStep();
    std::string here = currentDirectory();
    if (!folder.empty() && !changeDirectory(folder)) {
        std::fprintf(stderr, "%s: cannot work in the folder of %s\n", programName,
                     terminalText(shownSystemPath(chosen)).c_str());
        return;
    }
    bool moved = currentDirectory() != here;
    std::string before = editor.missionFileBase, fileFor = editor.missionFileFor;
    bool changedBefore = editor.missionChanged;
    if (name != editor.missionFileBase) setMissionChanged(true);
    editor.missionFileBase = name;
    // Another folder's file is not the one the load saw; the same file still
    // is, and a change by another program since is reported as F2 would.
    if (moved) editor.missionFileFor.clear();
    bool saved = fileCommand([&] {
        try {
            saveMission();
        } catch (...) {
            editor.missionFileBase = before;
            editor.missionFileFor = fileFor;
            setMissionChanged(changedBefore);
            throw;
        }
    });
    if (saved) noteMissionSaved();
    if (!moved) return;
    if (!saved) {
        changeDirectory(here);
        return;
    }
    catalogAnew();
    redrawScreen();
}

void dispatchExtendedKey(uint8_t scanCode) {
    switch (scanCode) {
    case 0x47:  // Home
        if (!activePaneValid()) break;
        activeTop() = 0;
        drawActivePane();
        break;
    case 0x48: setMoves(-1, 0); break;  // Up
    case 0x49:                          // PgUp
        if (!activePaneValid()) break;
        activeTop() = clamp16(activeTop() - pageStep());
        if (activeTop() < 0) activeTop() = 0;
        drawActivePane();
        break;
    case 0x4B: setMoves(0, -1); break;  // Left
    case 0x4C: setMoves(0, 0); break;   // keypad centre
    case 0x4D: setMoves(0, +1); break;  // Right
    case 0x4F:                          // End
        if (!activePaneValid()) break;
        activeTop() = topLimit();
        drawActivePane();
        break;
    case 0x50: setMoves(+1, 0); break;  // Down
    case 0x51:                          // PgDn
        if (!activePaneValid()) break;
        activeTop() = clamp16(activeTop() + pageStep());
        if (activeTop() > topLimit()) activeTop() = topLimit();
        drawActivePane();
        break;
    case 0x52: insertEntry(); break;
    case 0x53: deleteEntry(); break;
    case 0x3B: loadAnotherMission(); break;                                // F1
    case 0x3C: saveHeldMission(); break;                                   // F2
    case 0x3D: saveUnderAnotherName(); break;                              // F3
    case 0x0F: editor.activePane = clamp16(editor.activePane - 1); break;  // Shift+Tab
    default: break;
    }
}

void dispatchKeyText(const std::string& keyText) {
    if (keyText.size() != 1) return;
    switch (keyText[0]) {
    case 'C':
        repaintDisplay();
        redrawScreen();
        break;
    case '1': setMoves(+1, -1); break;
    case '2': setMoves(+1, 0); break;
    case '3': setMoves(+1, +1); break;
    case '4': setMoves(0, -1); break;
    case '5': setMoves(0, 0); break;
    case '6': setMoves(0, +1); break;
    case '7': setMoves(-1, -1); break;
    case '8': setMoves(-1, 0); break;
    case '9': setMoves(-1, +1); break;
    case 'Q': editor.quitting = true; endProgram(0);
    case 13:
    case ' ': placeLevel(); break;
    case 9: editor.activePane = clamp16(editor.activePane + 1); break;
    case 'T': toggleType(); break;
    case 'F': changeFileName(); break;
    case 'N': changeMissionName(); break;
    // Undo as in emacs and readline (Ctrl+_) and as in desktop programs
    // (Ctrl+Z, which a terminal takes for suspending); redo as in desktop
    // programs (Ctrl+Y; the window gives Ctrl+Shift+Z as Ctrl+Y).
    case 0x1F:
    case 0x1A: undoChange(); break;
    case 0x19: redoChange(); break;
    case 0x13: saveHeldMission(); break;  // Ctrl+S, as F2
    default: break;
    }
}

// The name a back end shows of the file (a window's title): the file that
// F2 writes, as it is spelt on disk. Looked up again when the name or the
// mission changes.
void nameDocument() {
    std::string key = editor.missionFileBase + '\n' + std::to_string(editor.history.present.id) +
                      (editor.missionFile.exists ? "+" : "-");
    if (key == editor.documentFor) return;
    editor.documentFor = key;
    setDocumentName(missionFileOnDisk());
}

namespace {

// One pass of the loop.
void runPass() {
    nameDocument();
    openDroppedMission();
    saveChosenMission();
    editor.keyText = readKey(passDue() ? KeyWait::pass : KeyWait::idle);
    openDroppedMission();
    saveChosenMission();
    nameDocument();
    upperCase(editor.keyText);
    bool fromMouse = !editor.pendingKey.empty();
    if (fromMouse) {
        editor.keyText = editor.pendingKey;
        editor.pendingKey.clear();
    }
    // A key of the keyboard ends the step of a held button's run.
    if (!fromMouse && !editor.keyText.empty()) closeMissionStep();
    editor.history.byMouse = fromMouse;
    if (editor.keyText.size() >= 2) {
        auto scanCode = static_cast<uint8_t>(editor.keyText[1]);
        editor.keyText.clear();
        dispatchExtendedKey(scanCode);
    }
    dispatchKeyText(editor.keyText);
    updateSelection();
    // The repeats of one held button are one step.
    if (!editor.history.openByMouse || editor.mouseButtons == 0) closeMissionStep();
    // The close question's Save during an entry: its command is done now.
    if (takeSaveAfterEntry() && saveForQuestion()) endProgram(0);
    if (editor.mousePresent == 1) mouseShowCursor();
}

}  // namespace

void runCommandLoop() {
    for (;;) {
        try {
            runPass();
        } catch (const std::bad_alloc&) {
            // What the pass had done stands, and every list and count is still
            // whole: the report, and editing goes on.
            reportAndRedraw(outOfMemory);
        }
        afterPass();
    }
}
