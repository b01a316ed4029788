// The mission file writer: the lists are compacted, then written in the one
// canonical layout.
#include <string>

#include "console/console.h"
#include "console/files.h"
#include "core/editor_state.h"
#include "mission/mission.h"
#include "screen/screen.h"

namespace {

constexpr const char* contactAddress = "missions@example.org";
constexpr int lastSlot = listSize - 1;

std::string countForm(int16_t count) { return count >= 0 ? ' ' + std::to_string(count) : std::to_string(count); }

// A save keeps every name the panes show: a count that falls short of the
// last filled slot grows to reach it, one past the lists shrinks to them, and
// one below zero means no slots at all. The compaction then leaves exactly
// the filled slots counted, so the count line always matches its lines.
int16_t countCoveringNames(const LevelList& list, int16_t count) {
    int last = lastSlot;
    while (last >= 0 && list[last].empty()) --last;
    if (count < last + 1) count = static_cast<int16_t>(last + 1);
    return count > listSize ? static_cast<int16_t>(listSize) : count;
}

void exchangeSecretSlots(int a, int b) {
    std::swap(editor.secretLevels[a], editor.secretLevels[b]);
    std::swap(editor.secretFrom[a], editor.secretFrom[b]);
}

}  // namespace

// The exchanges stop at the last slot: a count at or past the lists' end must
// not carry them beyond it, and slots past the lists hold nothing to remove.
void compactMissionList() {
    if (editor.numLevels > listSize) editor.numLevels = listSize;
    int i = 0;
    while (i < editor.numLevels) {
        if (editor.missionLevels[i].empty()) {
            for (int j = i; j <= editor.numLevels && j < lastSlot; ++j)
                std::swap(editor.missionLevels[j], editor.missionLevels[j + 1]);
            --editor.numLevels;
        } else {
            ++i;
        }
    }
}

void compactSecretList() {
    if (editor.numSecrets > listSize) editor.numSecrets = listSize;
    int i = 0;
    while (i < editor.numSecrets) {
        if (editor.secretLevels[i].empty()) {
            --editor.numSecrets;
            for (int j = i; j <= editor.numSecrets && j < lastSlot; ++j) exchangeSecretSlots(j, j + 1);
        } else {
            ++i;
        }
    }
}

void saveMission() {
    stripMissionExtension();
    editor.numLevels = countCoveringNames(editor.missionLevels, editor.numLevels);
    editor.numSecrets = countCoveringNames(editor.secretLevels, editor.numSecrets);
    compactMissionList();
    if (editor.numSecrets > 0) compactSecretList();

    // "dir/" or an extension alone would make a file with no name at all.
    const std::string& base = editor.missionFileBase;
    if (base.empty() || base.back() == '/') reportFailure("Bad file name");
    TextOutput file;
    std::string failure = createTextFile(file, base + ".msn");
    if (!failure.empty()) reportFailure(failure);
    writeTextLine(file, "name = " + editor.missionName);
    writeTextLine(file, "type = " + editor.missionType);
    writeTextLine(file, "num_levels =" + countForm(editor.numLevels));
    for (int k = 0; k < editor.numLevels; ++k) writeTextLine(file, editor.missionLevels[k] + ".rdl");
    if (editor.numSecrets > 0) {
        writeTextLine(file, "num_secrets =" + countForm(editor.numSecrets));
        for (int k = 0; k < editor.numSecrets; ++k)
            writeTextLine(file, editor.secretLevels[k] + ".rdl," + std::to_string(editor.secretFrom[k]));
    }
    writeTextLine(file, std::string(";This MSN file was created using Vornacle by Pelmora (") + contactAddress + ")" +
                            editor.versionSuffix);
    failure = finishTextFile(file);
    if (!failure.empty()) reportFailure(failure);
    redrawScreen();
}
