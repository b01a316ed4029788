// Placing, inserting and deleting entries of the active pane.
#include <utility>

#include "console/console.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "mission/mission.h"
#include "screen/screen.h"

namespace {

bool validIndex(int i) { return i >= 0 && i < listSize; }

// The active pane's selected entry, or -1 (nothing to edit) should the pane
// number ever be outside 1 to 3 when a key is dispatched.
int activeCursor() {
    int p = editor.activePane;
    return p >= paneCatalog && p <= paneSecret ? editor.paneCursor[p] : -1;
}

// Whether a delete at slot c moves or empties anything: a name or a "from"
// number at c or after it.
bool anythingFrom(const LevelList& list, int c, bool secrets) {
    for (int i = c; i < listSize; ++i)
        if (!list[i].empty() || (secrets && editor.secretFrom[i] != 0)) return true;
    return false;
}

void swapSecrets(int i, int j) {
    std::swap(editor.secretLevels[i], editor.secretLevels[j]);
    std::swap(editor.secretFrom[i], editor.secretFrom[j]);
}

}  // namespace

void placeLevel() {
    int c = activeCursor();
    int selected = editor.paneCursor[paneCatalog];
    // The catalogue's cursor can be left outside its list by a mouse press on
    // its border in a pass that also changed the pane: then there is nothing
    // to place.
    if (!validIndex(c) || !validIndex(selected)) return;
    const std::string& name = editor.catalog[selected];
    if (editor.activePane == paneMission) {
        if (editor.missionLevels[c].empty()) {
            editor.numLevels = clamp16(editor.numLevels + 1);
            setMissionChanged(true);
        }
        if (editor.missionLevels[c] != name) setMissionChanged(true);
        editor.missionLevels[c] = name;
        drawMissionPane();
    } else if (editor.activePane == paneSecret) {
        if (editor.secretLevels[c].empty() && c + 1 > editor.numSecrets) {
            editor.numSecrets = clamp16(editor.numSecrets + 1);
            setMissionChanged(true);
        }
        if (editor.secretLevels[c] != name) setMissionChanged(true);
        editor.secretLevels[c] = name;
        drawBar(0);
        drawSecretPane();
        placeCursor(c - editor.paneTop[paneSecret] + 7, 73);
        editor.entryField = EntryField::from;
        editor.entrySlot = static_cast<int16_t>(c);
        int16_t from = enterInteger();
        editor.entryField = EntryField::none;
        if (editor.secretFrom[c] != from) setMissionChanged(true);
        editor.secretFrom[c] = from;
        drawSecretPane();
    }
}

void insertEntry() {
    int c = activeCursor();
    if (!validIndex(c)) return;
    if (editor.activePane == paneCatalog) {
        if (!editor.catalog[c].empty()) return;
        placeCursor(c - editor.paneTop[paneCatalog] + 7, 6);
        editor.catalog[c] = enterText();
    } else if (editor.activePane == paneMission) {
        editor.numLevels = clamp16(editor.numLevels + 1);
        setMissionChanged(true);
        for (int i = editor.listCapacity - 1; i >= c; --i)
            std::swap(editor.missionLevels[i], editor.missionLevels[i + 1]);
        drawMissionPane();
    } else if (editor.activePane == paneSecret) {
        editor.numSecrets = clamp16(editor.numSecrets + 1);
        setMissionChanged(true);
        for (int i = editor.listCapacity - 1; i >= c; --i) swapSecrets(i, i + 1);
        drawSecretPane();
    }
}

void deleteEntry() {
    int c = activeCursor();
    if (!validIndex(c)) return;
    if (editor.activePane == paneMission) {
        if (anythingFrom(editor.missionLevels, c, false)) setMissionChanged(true);
        if (!editor.missionLevels[c].empty()) editor.numLevels = clamp16(editor.numLevels - 1);
        editor.missionLevels[c].clear();
        for (int i = c; i < editor.listCapacity; ++i) std::swap(editor.missionLevels[i], editor.missionLevels[i + 1]);
        drawMissionPane();
    } else if (editor.activePane == paneSecret) {
        if (anythingFrom(editor.secretLevels, c, true)) setMissionChanged(true);
        if (!editor.secretLevels[c].empty()) editor.numSecrets = clamp16(editor.numSecrets - 1);
        editor.secretLevels[c].clear();
        editor.secretFrom[c] = 0;
        for (int i = c; i < editor.listCapacity; ++i) swapSecrets(i, i + 1);
        drawSecretPane();
    }
}
