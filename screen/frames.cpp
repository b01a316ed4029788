// Frames, the command legend, the statistics, and the full redraw.
#include "console/console.h"
#include "core/editor_state.h"
#include "screen/screen.h"

namespace {

// One byte each, with the values of the double-line box characters in code page 437; under another
// code page the frames would show other characters.
constexpr char topLeft = char(201), horizontal = char(205), topRight = char(187);
constexpr char vertical = char(186), teeLeft = char(204), teeRight = char(185);
constexpr char bottomLeft = char(200), bottomRight = char(188);

// The result is width + 2 characters long. A width below zero counts as 0: converted to the
// unsigned length of a std::string it would be huge, and the constructor would throw.
std::string line(char first, char fill, int width, char last) {
    return first + std::string(width > 0 ? width : 0, fill) + last;
}

struct Label {
    int row, col;
    const char* text;
    bool endsLine;
};

constexpr Label legend[] = {
    {7, 22, "N - Name", true},
    {8, 22, "T - Type", true},
    {9, 22, "F - File", true},
    {10, 22, "Q - To Off", true},
    {19, 57, "F1 - Load", false},
    {20, 57, "F2 - Save", false},
    {21, 57, "F3 - Save as ...", false},
    {22, 57, "Enter - Place level", false},
    {23, 57, "Space - Place level", false},
    {24, 57, "Delete - Remove level", false},
};

}  // namespace

// All four bounds belong to the frame, so columns 1 to 19 give w = 17. A title takes row top + 1
// and a rule row top + 2; in a box of rows 1 to 3 that rule falls on row 3, where the bottom
// border, drawn last, replaces it.
void drawFrame(int16_t top, int16_t bottom, int16_t left, int16_t right, const std::string& title) {
    int w = right - left - 1;
    placeCursor(top, left);
    writeLine(line(topLeft, horizontal, w, topRight));
    if (title.empty()) {
        // The interior is blanked too: a title just emptied must not stay shown.
        for (int r = top + 1; r <= bottom - 1; ++r) {
            placeCursor(r, left);
            writeText(line(vertical, ' ', w, vertical));
            lineEnd();
        }
    } else {
        placeCursor(top + 1, left);
        writeText(line(vertical, ' ', w, vertical));
        // A title too wide to centre starts at column 1.
        int c = left + (right - left) / 2 - static_cast<int>(title.size()) / 2;
        // Both halves round down: "Levels" between columns 1 and 19 starts at 1 + 9 - 3 = 7.
        placeCursor(top + 1, c < 1 ? 1 : c);
        writeText(title);
        placeCursor(top + 2, left);
        writeText(line(teeLeft, horizontal, w, teeRight));
        for (int r = top + 3; r <= bottom - 1; ++r) {
            placeCursor(r, left);
            writeText(std::string(1, vertical));
            placeCursor(r, right);
            writeText(std::string(1, vertical));
        }
    }
    placeCursor(bottom, left);
    writeText(line(bottomLeft, horizontal, w, bottomRight));
    placeCursor(bottom, right);
}

// Pointer pixels are shown as text cells of 8 by 14, counted from 1: x = 17 gives column 3, y = 13
// gives row 1.
void drawStats() {
    struct Stat {
        int row;
        const char* label;
        int value;
    };
    const Stat stats[] = {
        {15, "Levels:", editor.numLevels},
        {16, "SLevels:", editor.numSecrets},
        {17, "Mouse X:", pointerCell(editor.mouseX, 8)},
        {18, "Mouse Y:", pointerCell(editor.mouseY, 14)},
    };
    for (const Stat& stat : stats) {
        placeCursor(stat.row, 22);
        writeText(stat.label);
        writeNumberLine(stat.value);
    }
}

void drawFileBox() { drawFrame(1, 3, 1, 19, "File:  " + editor.missionFileBase); }

// Frames come before the texts and lists, because a titled frame blanks its title row and an
// untitled one its whole interior.
void redrawScreen() {
    if (editor.mousePresent == 1) mouseHideCursor();
    clearScreen();
    drawFileBox();
    drawFrame(1, 3, 20, 60, editor.missionName);
    drawFrame(4, 25, 1, 19, "Levels");
    drawFrame(4, 25, 35, 54, "Mission");
    drawFrame(4, 15, 55, 80, "Secret Levels From");
    drawFrame(1, 3, 61, 80, "Type:  " + editor.missionType);
    drawFrame(4, 11, 20, 34, "Change");
    drawFrame(16, 25, 55, 80, "Controls");
    drawFrame(12, 19, 20, 34, "Stats");
    drawStats();
    for (const Label& label : legend) {
        placeCursor(label.row, label.col);
        if (label.endsLine)
            writeLine(label.text);
        else
            writeText(label.text);
    }
    drawCatalogPane();
    drawMissionPane();
    drawSecretPane();
    // drawBar takes its rectangle from the shared bar fields, so they are set for each pane before
    // the call. A cursor two entries below the pane's top gives 2 * 14 + 83 = 111 for barY.
    for (int p = 1; p <= 3; ++p) {
        const PaneGeometry& g = paneGeometry(p);
        editor.barX = g.barX;
        editor.barWidth = g.barWidth;
        editor.barY = clamp16((editor.paneCursor[p] - editor.paneTop[p]) * 14L + firstBarY);
        drawBar(p + 8);
    }
    editor.activePane = editor.barPane;
    editor.barPane = clamp16(editor.barPane + 1);
    if (editor.mousePresent == 1) mouseShowCursor();
}
