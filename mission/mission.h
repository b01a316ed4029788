// Mission files: the reader and the writer, which turn bytes into a mission
// value and back and know nothing of the screen (reader.cpp, writer.cpp,
// number.cpp), and the editor's load and save around them (load_save.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/editor_state.h"
#include "files/files.h"

// A mission as a file gives it: what the reader fills and the writer writes.
struct Mission {
    std::string name;  // the title
    std::string type;
    int16_t numLevels = 0;
    int16_t numSecrets = 0;
    LevelList levels;
    LevelList secrets;
    std::array<int16_t, listSize> from{};
};

// What the reader made of each line, for a check of the file (the editor
// asks for none): the kinds it took the line for, every one that applies.
enum LineKind : uint8_t {
    levelLineKind = 1,
    secretLineKind = 2,
    nameLineKind = 4,
    typeLineKind = 8,
    levelCountKind = 16,
    secretCountKind = 32,
};
struct LineRead {
    std::string text;       // the line as read, without its line end
    uint8_t kinds = 0;      // LineKind bits; 0: ignored
    int levelSlot = -1;     // the level slot it fills (also one past the lists)
    size_t levelStart = 0;  // where that level's name stands in the text
    size_t levelLength = 0;
    int secretSlot = -1;      // the secret slot, whose name is the text's first secretLength
    size_t secretLength = 0;  // characters (when it has a comma)
    int16_t count = 0;        // a count line's count, as it stands after the line
    bool noComma = false;     // a secret line without its comma: nothing stored
    bool noEquals = false;    // a key line without "=" after its key (before any ";" or tab)
    bool noDigits = false;    // a count line whose number has no digit
    LineEnd end = LineEnd::none;
};
struct ReadRecord {
    std::vector<LineRead> lines;  // line n of the file at n - 1
    bool byteOrderMark = false;   // a UTF-8 byte-order mark, skipped at the start
    bool bytesAfterCtrlZ = false;
};

// The reader: the lines of the text into the mission, which holds what is
// there before the file is read (the file's key lines replace the title and
// type; its counted lines fill the slots they name, and nothing is emptied).
// A UTF-8 byte-order mark at the very start is skipped. "" on success, else
// the message of a failed read.
std::string readMission(TextInput& text, Mission& mission, ReadRecord* record = nullptr);
// The writer: the mission in the canonical layout, each line ended by CR LF,
// with the counts as they stand; the comment line ends with the version text.
std::string missionBytes(const Mission& mission, const std::string& versionSuffix);
// What a save does to the mission before it writes it: every count covers
// the names its list shows, and the empty slots among the counted ones go.
void compactMission(Mission& mission);
// One list's part of it: the empty slots among the first count go, the rest
// move up in order (a secret level with its "from" number).
void compactLevels(LevelList& levels, int16_t& count);
void compactSecrets(LevelList& secrets, std::array<int16_t, listSize>& from, int16_t& count);
// True when a level name survives the format: written as a level line and
// as a secret line it reads back as the same name, and no key line claims it.
bool levelNameSurvivesFile(const std::string& name);

// The mission that the editor holds, as a value, and back.
Mission heldMission();
void holdMission(Mission&& mission);

// A load or save that cannot be done throws this with its message (a
// Failure, console.h); the editor's state is then as it was before the call,
// except for what the caller did before it.
//
// Removes a three-character extension (any, not only ".msn") from
// missionFileBase.
void stripMissionExtension();
// Reads missionFileBase plus ".msn", if there is such a file, into the
// mission; redraws the screen once it is read, or when there is no file.
void loadMission();
// The same look at the mission's file without reading it, for a start that
// loads nothing (the name None): what the file is, so that a change is
// noticed, stale temporary files beside it removed, and copies named.
void lookAtMissionFile();
// Compacts the lists and writes the mission to missionFileBase plus ".msn";
// redraws the screen.
void saveMission();
// The unsaved-changes mark (missionChanged): set by every change to the
// lists, the counts, the title, the type or the file name, cleared by a load
// or a save that succeeds; the console hears of it, for a window's title and
// its question before a close.
void setMissionChanged(bool changed);
// What the user must learn of in the window's title: where interrupted saves
// left previous content, and the last recovery file of an earlier run.
void showDocumentNotes();
// A count or "from" number as the file gives it: decimal with sign, point and
// E or D exponent, blanks skipped anywhere; or &H hexadecimal, &O or & octal.
// Rounded half to even; beyond the 16-bit range, the nearest limit.
int16_t readNumber(std::string_view text);
// The same, telling whether the text held a digit at all.
int16_t readNumber(std::string_view text, bool& sawDigit);
// Why a level name would not come back from a mission file as itself (what
// levelNameSurvivesFile tests, and the catalogue leaves out), in words: "begins
// with a blank", "holds a ;" ...; "" for a name that comes back.
std::string levelNameFault(const std::string& name);
