// The three list panes, their selection bars, and the per-pass selection update.
#include "console/console.h"
#include "core/editor_state.h"
#include "mouse/mouse.h"
#include "screen/screen.h"

namespace {

// Indexed by pane number, so entry 0 only fills the place. lastBarY is 83 + 14 * (visibleRows -
// 1): 321 for 18 rows, 181 for 8.
constexpr PaneGeometry geometry[4] = {
    {0, 0, 0, 0, 0},
    {12, 124, 321, 18, 2},
    {284, 132, 321, 18, 36},
    {444, 180, 181, 8, 56},
};

const LevelList& paneList(int pane) {
    if (pane == paneCatalog) return editor.catalog;
    if (pane == paneMission) return editor.missionLevels;
    return editor.secretLevels;
}

std::string numberField(int number) {
    std::string field = ' ' + std::to_string(number);
    field.resize(5, ' ');
    return field;
}

// Cut and padded to a fixed width, so that a short name covers a longer one drawn there before.
std::string nameField(const std::string& name) {
    std::string field = name.substr(0, 12);
    field.resize(12, ' ');
    return field;
}

void drawPane(int pane) {
    if (editor.mousePresent == 1) mouseHideCursor();
    const PaneGeometry& g = geometry[pane];
    const LevelList& list = paneList(pane);
    int top = editor.paneTop[pane];
    for (int i = top; i < top + g.visibleRows; ++i) {
        if (i < 0 || i >= listSize) continue;  // paneTop keeps within limits; never read outside
        placeCursor(7 + i - top, g.numberColumn);
        writeText(numberField(i + 1));
        writeText(nameField(list[i]));
        if (pane == paneSecret) writeNumberLine(editor.secretFrom[i]);
    }
}

// A bar moved past either edge is put back on the edge row, and the overshoot is kept as a scroll
// request for updateSelection. One row above the first gives 83 - 14 = 69, which the test against
// 72 catches.
void clampBar(int pane) {
    if (editor.barY <= 72) {
        editor.barY = firstBarY;
        editor.scrollUpPending = 1;
    }
    int16_t last = geometry[pane].lastBarY;
    if (editor.barY > last) {
        editor.barY = last;
        editor.scrollDownPending = 1;
    }
}

}  // namespace

const PaneGeometry& paneGeometry(int pane) { return geometry[pane]; }

void drawBar(int colour) {
    drawRectangle(editor.barX, editor.barY, editor.barX + editor.barWidth, editor.barY + 14, colour);
}

void drawCatalogPane() { drawPane(paneCatalog); }
void drawMissionPane() { drawPane(paneMission); }
void drawSecretPane() { drawPane(paneSecret); }

void drawActivePane() {
    if (editor.activePane == paneCatalog) drawCatalogPane();
    if (editor.activePane == paneMission) drawMissionPane();
    if (editor.activePane == paneSecret) drawSecretPane();
}

void loadBarGeometry(int16_t pane) {
    if (editor.barPane == pane) return;
    const PaneGeometry& g = geometry[pane];
    editor.barX = g.barX;
    editor.barWidth = g.barWidth;
    editor.barY = clamp16((editor.paneCursor[pane] - editor.paneTop[pane]) * 14L + firstBarY);
    editor.barPane = pane;
}

void updateSelection() {
    if (editor.mousePresent == 1) {
        int16_t ax = 3;
        mouseCall(ax, editor.mouseButtons, editor.mouseX, editor.mouseY);
    }
    if (editor.mousePresent == 1 &&
        (editor.movePane != 0 || editor.moveRows != 0 || (editor.mouseButtons != 0 && editor.clickArmed == 1)))
        mouseHideCursor();
    // A released button arms the next press. pollMouse disarms it, so a held button goes on
    // selecting rows but gives an armed command only once.
    if (editor.mouseButtons == 0)
        editor.clickArmed = 1;
    else
        pollMouse();

    // Pane numbers wrap: 3 + 1 gives the catalogue, 1 - 1 the secret list.
    int pane = editor.activePane + editor.movePane;
    if (pane <= 0) pane = paneSecret;
    if (pane >= 4) pane = paneCatalog;
    editor.activePane = static_cast<int16_t>(pane);
    loadBarGeometry(editor.activePane);

    // pollMouse may have left the bar outside the rows: a click on title row 5 gives 83 - 28 = 55,
    // which asks for a scroll up.
    clampBar(pane);
    drawBar(0);
    editor.barY = clamp16(editor.barY + 14 * editor.moveRows);
    // Worked out before the second clamp, so that the cursor follows a step past the edge: in an
    // 18-row pane 321 + 14 = 335 gives paneTop + 18, which is the last visible row once paneTop
    // has grown by one.
    editor.paneCursor[pane] = clamp16(editor.paneTop[pane] + editor.barY / 14 - 5);
    clampBar(pane);

    // listCapacity serves as the highest cursor index here, not as a count: were it 100, a pane of
    // 18 rows could start at 83 at most and show 83 to 100.
    int16_t topLimit = static_cast<int16_t>(editor.listCapacity - (geometry[pane].visibleRows - 1));
    if (editor.scrollDownPending == 1) {
        editor.paneTop[pane] = clamp16(editor.paneTop[pane] + 1);
        if (editor.paneTop[pane] > topLimit) {
            editor.paneTop[pane] = topLimit;
            editor.paneCursor[pane] = editor.listCapacity;
        }
        editor.scrollDownPending = 0;
        drawActivePane();
    }
    if (editor.scrollUpPending == 1) {
        editor.scrollUpPending = 0;
        editor.paneTop[pane] = clamp16(editor.paneTop[pane] - 1);
        if (editor.paneTop[pane] < 0) {
            editor.paneTop[pane] = 0;
            if (editor.paneCursor[pane] < 0) editor.paneCursor[pane] = 0;
        }
        drawActivePane();
    }
    // Drawn after the pane, whose text erases bar pixels.
    drawBar(pane + 8);
    drawStats();
    editor.movePane = 0;
    editor.moveRows = 0;
}
