// The one record of editor state. Every routine of the editor reads and writes
// it directly; nothing else keeps state between calls.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "files/files.h"

// Which list pane holds the selection.
enum Pane : int16_t { paneCatalog = 1, paneMission = 2, paneSecret = 3 };

constexpr int listSize = 256;  // entries of every list, indices 0..255

using LevelList = std::array<std::string, listSize>;

// The folder the editor works in and the catalogue built there: what undo
// brings back with a mission that was opened in another folder.
struct WorkFolder {
    std::string path;  // absolute, "" when it cannot be named
    LevelList catalog;
};

// One state of the mission in the history of changes. Its texts and lists
// are kept as the few bytes in which they differ from a neighbour's: the
// neighbour's bytes with `inserted` put in place of `removed` bytes at `at`.
struct MissionStep {
    uint64_t id = 0;  // the same id: the same mission (the saved one is savedId)
    int16_t numLevels = 0;
    int16_t numSecrets = 0;
    FileIdentity missionFile;
    std::string missionFileFor;
    std::shared_ptr<const WorkFolder> folder;
    size_t at = 0;
    size_t removed = 0;
    std::string inserted;
    // Where the change between the two states was made: the pane and its
    // entry, shown again when it is out of sight (pane 0: none).
    int16_t pane = 0;
    int16_t slot = 0;
};

struct MissionHistory {
    std::deque<MissionStep> undo;   // newest last
    std::vector<MissionStep> redo;  // next last
    std::string bytes;              // the present mission's texts and lists, as the steps splice them
    MissionStep present;            // the rest of the present mission (no splice)
    uint64_t lastId = 0;            // the last id given to a state
    uint64_t savedId = 0;           // the state that the file holds, as loaded or saved
    bool open = false;              // the mission changes in this command: a step closes at its end
    bool onDisk = false;            // the command loaded or saved the mission
    bool byMouse = false;           // the pass's key came from the mouse
    bool openByMouse = false;       // the open step is a held button's: it lasts while the button is down
    bool dropped = false;           // no memory was left for the bytes: nothing to splice from
};

// Undo keeps at least this many changes.
constexpr size_t undoSteps = 10000;

// What the entry line that waits is for, where its text belongs to the
// mission: an end against the user's will keeps it in the recovery file.
enum class EntryField { none, title, from };

struct EditorState {
    // Lists.
    int16_t listCapacity = 0;                    // highest index of every list (255)
    LevelList catalog;                           // level names that can be placed
    LevelList missionLevels;                     // the mission's level slots in playing order
    LevelList secretLevels;                      // the secret level slots
    std::array<int16_t, listSize> secretFrom{};  // level each secret slot is reached from

    // Mission.
    std::string missionFileBase;                 // the mission file's name without ".msn"
    std::string missionName;                     // the mission's title
    std::string missionType;                     // "normal", "anarchy", or whatever a file said
    std::string versionSuffix;                   // " v1.1", for the default title and the comment line
    int16_t numLevels = 0;                       // count of mission levels, kept by the editing rules
    int16_t numSecrets = 0;                      // count of secret levels, kept by the editing rules
    bool missionChanged = false;                 // changed since it was last loaded or saved (setMissionChanged)
    FileIdentity missionFile;                    // the mission file as the last load or save left it
    std::string missionFileFor;                  // the missionFileBase that missionFile belongs to
    std::string copyNotes;                       // where interrupted saves left previous content, one line each
    std::vector<std::string> earlierRecoveries;  // recovery files of earlier runs found beside it
    std::string recoveryNote;                    // the title's word on the last of them, or ""
    bool followFolders = false;                  // a window: F1 with a folder in the name works there

    std::string openedRecovery;                // the recovery file that was opened, as found, or ""
    std::string openedRecoveryFolder;          // the folder it was opened in
    std::string recoveryFor;                   // the mission it was written for, with that folder
    std::string endNotes;                      // lines for standard error at the end
    std::string documentFor;                   // what the document's name was last looked up for
    MissionHistory history;                    // undo and redo (core/undo.cpp)
    EntryField entryField = EntryField::none;  // the entry that waits, when it is the title's or a "from" number's
    int16_t entrySlot = 0;                     // the secret slot of a "from" entry
    bool quitting = false;                     // Q ends the run: unsaved changes are kept in the state folder

    // Panes and selection. Per-pane arrays are indexed 1..3; index 0 is unused.
    int16_t activePane = 0;               // the pane with the selection; 0 or 4 only mid-pass
    std::array<int16_t, 4> paneTop{};     // entry shown on each pane's first row
    std::array<int16_t, 4> paneCursor{};  // each pane's selected entry
    int16_t moveRows = 0;                 // bar move request for this pass: -1, 0, +1
    int16_t movePane = 0;                 // pane change request for this pass: -1, 0, +1
    int16_t barPane = 0;                  // pane whose bar geometry barX/barY/barWidth hold
    int16_t barX = 0;                     // bar rectangle's left edge, pixels
    int16_t barY = 0;                     // bar rectangle's top edge, pixels
    int16_t barWidth = 0;                 // bar rectangle's width, pixels (height is 14)
    int16_t scrollDownPending = 0;        // one-row scroll requests inside updateSelection
    int16_t scrollUpPending = 0;

    // Keyboard and mouse.
    std::string keyText;       // the key text this pass handles
    std::string pendingKey;    // key text the mouse left for the next pass
    int16_t mousePresent = 0;  // 1 when the mouse driver answered the reset
    int16_t mouseButtons = 0;  // button bits last reported: 1 left, 2 right, 4 middle
    int16_t mouseX = 0;        // pointer position last reported, pixels
    int16_t mouseY = 0;
    int16_t mouseCol = 0;  // text cell under the pointer
    int16_t mouseRow = 0;
    int16_t clickArmed = 0;  // 1 once a pass has seen no button down
};

extern EditorState editor;

// The history's side of a change (core/undo.cpp): a command that changes the
// mission opens a step, one that loads or saves it says the file now holds
// it, and the command loop closes the step once the command is done.
void openMissionStep();
void noteMissionOnDisk();
void closeMissionStep();

// Texts that the editor shows and writes as they stand.
inline constexpr const char* defaultTitle = "Welcome to Vornacle by Pelmora";
inline constexpr const char* defaultType = "Normal";
inline constexpr const char* defaultVersion = " v1.1";

// 16-bit arithmetic that stops at the limits instead of wrapping, so that no
// count or position can turn around into a wild index.
inline int16_t clamp16(long value) {
    if (value > INT16_MAX) return INT16_MAX;
    if (value < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(value);
}

// The mission file as it is spelt on disk (mission/load_save.cpp): the
// file that a save writes, or the name a save would give a new one.
std::string missionFileOnDisk();

// The name of the file that a save writes: missionFileBase less a
// three-character extension, plus ".msn" ("demo.txt" saves as "demo.msn").
inline std::string missionFileName() {
    std::string base = editor.missionFileBase;
    if (base.size() > 3 && base[base.size() - 4] == '.') base.resize(base.size() - 4);
    return base + ".msn";
}
