// The editor core: start-up, the command loop and the list editing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/version.h"

void startEditor();
void buildCatalog();
void runCommandLoop();
void dispatchExtendedKey(uint8_t scanCode);
void dispatchKeyText(const std::string& keyText);
void placeLevel();
void insertEntry();
void deleteEntry();
// The history of the mission's changes (core/undo.cpp): started once the
// mission is loaded; back and forward by one change, the screen drawn anew.
void startHistory();
void undoChange();
void redoChange();
// The question's Save (F2): true when it saved.
bool saveForQuestion();
// A mission file dropped on the window, if one waits: opened as F1 would in
// its own folder, after the question when there are unsaved changes.
void openDroppedMission();
// A file chosen in the window's Save As dialog, if one waits: saved as F3
// would, and the editor then works in its folder.
void saveChosenMission();
// A mission named with its folder (as a file manager gives it): that folder
// becomes the current one, as if the editor had been started there, and the
// words that remain name the mission. Words without a folder stay.
std::vector<std::string> enterMissionFolder(const std::vector<std::string>& words, bool always);
// A desktop program started with no mission in the folder of its own file
// (where it is installed), or in one that takes no new file and holds no
// level: it works in the user's documents folder instead.
void leaveFolderWithoutMissions();

// Recovery files of earlier runs beside the mission (and in the state
// directory): remembered, and named in the window's title.
void noteEarlierRecoveries();
// The file's name as the back end shows it, looked up when it may have changed.
void nameDocument();
// After every pass: the recovery file made ready for an abort (a library's
// failed assertion), whose crash path can only write what is ready.
void afterPass();
// The same before the display opens, said on standard error where the
// display does not hide it.
void sayEarlierRecoveries();
// After a save: a recovery file that was opened and is now saved as the
// mission it was written for goes (said at the end).
void noteMissionSaved();
// The editor's last work on its way out with this status: after an end
// against the user's will (128 + N) with unsaved changes, the recovery file,
// and after Q the copy kept in the state folder;
// returns the lines for standard error (the file's path, or why there is
// none; the recovery files of earlier runs).
std::string finishEditor(int status);

// The program's name, for --version and the messages; its version is in
// core/version.h.
inline constexpr const char* programName = "msnedit";
