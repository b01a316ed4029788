// Placing, inserting and deleting entries of the active pane.
#include <utility>

#include "console/console.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "screen/screen.h"

namespace {

bool validIndex(int i) { return i >= 0 && i < listSize; }

// The active pane's selected entry, or -1 (nothing to edit) should the pane
// number ever be outside 1 to 3 when a key is dispatched.
int activeCursor() {
    int p = editor.activePane;
    return p >= paneCatalog && p <= paneSecret ? editor.paneCursor[p] : -1;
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
        if (editor.missionLevels[c].empty()) editor.numLevels = clamp16(editor.numLevels + 1);
        editor.missionLevels[c] = name;
        drawMissionPane();
    } else if (editor.activePane == paneSecret) {
        if (editor.secretLevels[c].empty() && c + 1 > editor.numSecrets)
            editor.numSecrets = clamp16(editor.numSecrets + 1);
        editor.secretLevels[c] = name;
        drawBar(0);
        drawSecretPane();
        placeCursor(c - editor.paneTop[paneSecret] + 7, 73);
        editor.secretFrom[c] = enterInteger();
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
        for (int i = editor.listCapacity - 1; i >= c; --i)
            std::swap(editor.missionLevels[i], editor.missionLevels[i + 1]);
        drawMissionPane();
    } else if (editor.activePane == paneSecret) {
        editor.numSecrets = clamp16(editor.numSecrets + 1);
        for (int i = editor.listCapacity - 1; i >= c; --i) swapSecrets(i, i + 1);
        drawSecretPane();
    }
}

void deleteEntry() {
    int c = activeCursor();
    if (!validIndex(c)) return;
    if (editor.activePane == paneMission) {
        if (!editor.missionLevels[c].empty()) editor.numLevels = clamp16(editor.numLevels - 1);
        editor.missionLevels[c].clear();
        for (int i = c; i < editor.listCapacity; ++i) std::swap(editor.missionLevels[i], editor.missionLevels[i + 1]);
        drawMissionPane();
    } else if (editor.activePane == paneSecret) {
        if (!editor.secretLevels[c].empty()) editor.numSecrets = clamp16(editor.numSecrets - 1);
        editor.secretLevels[c].clear();
        editor.secretFrom[c] = 0;
        for (int i = c; i < editor.listCapacity; ++i) swapSecrets(i, i + 1);
        drawSecretPane();
    }
}
