// Turns a held mouse button into a row selection and a key text for the next pass.
#include "console/console.h"
#include "core/editor_state.h"
#include "mouse/mouse.h"
#include "screen/screen.h"

namespace {

// A pane answers from its title row to its bottom border.
struct PaneRegion {
    int16_t pane;
    int left, right, top, bottom;
};

const PaneRegion panes[] = {
    {paneCatalog, 2, 18, 5, 25},
    {paneMission, 36, 53, 5, 25},
    {paneSecret, 56, 79, 5, 15},
};

// Tested after the panes, in this order; the armed ones act once per press.

struct Command {
    int left, right, top, bottom;
    bool needsArmed;
    std::string key;
};

const Command commands[] = {
    {1, 19, 1, 3, false, "F"},
    {20, 60, 1, 3, false, "N"},
    {61, 80, 1, 3, true, "T"},
    {55, 79, 19, 19, true, extendedKey(0x3B)},
    {55, 79, 20, 20, true, extendedKey(0x3C)},
    {55, 79, 21, 21, true, extendedKey(0x3D)},
    {20, 34, 10, 10, true, "Q"},
};

bool inside(int col, int row, int left, int right, int top, int bottom) {
    return col >= left && col <= right && row >= top && row <= bottom;
}

}  // namespace

void pollMouse() {
    editor.mouseCol = static_cast<int16_t>(pointerCell(editor.mouseX, 8));
    editor.mouseRow = static_cast<int16_t>(pointerCell(editor.mouseY, 14));
    int col = editor.mouseCol, row = editor.mouseRow;

    for (const PaneRegion& region : panes) {
        if (!inside(col, row, region.left, region.right, region.top, region.bottom)) continue;
        int16_t p = region.pane;
        editor.activePane = p;
        loadBarGeometry(p);
        drawBar(0);
        editor.paneCursor[p] = clamp16(editor.paneTop[p] + row - 7);
        editor.barY = clamp16((editor.paneCursor[p] - editor.paneTop[p]) * 14L + firstBarY);
        if (p != paneCatalog) {
            if (editor.mouseButtons == 1) editor.pendingKey = std::string(1, ' ');
            if (editor.mouseButtons == 2) editor.pendingKey = extendedKey(0x53);
        }
    }

    for (const Command& command : commands) {
        if (command.needsArmed && editor.clickArmed != 1) continue;
        if (inside(col, row, command.left, command.right, command.top, command.bottom)) editor.pendingKey = command.key;
    }

    editor.clickArmed = 0;
}
