// The display model and the console's text and drawing rules.
#include "console/display.h"

#include <algorithm>
#include <cstring>

// Cursor positions count from 1, the arrays from 0. A false rowHasPixels promises a row without
// pixels or painted marks; scrolling and resetting skip work on that promise.
DisplayModel display;

namespace {

void changed(int row) { display.rowChanged[row - 1] = true; }

// Text replaces the drawing beneath it, cell by cell. rowHasPixels stays set even when the row's
// last painted cell goes, so true means only that pixels may be there.
void eraseCellPixels(int row, int col) {
    bool& has = display.cellHasPixels[row - 1][col - 1];
    if (!has) return;
    has = false;
    int x = (col - 1) * cellWidth;
    for (int y = (row - 1) * cellHeight; y < row * cellHeight; ++y) {
        std::memset(&display.pixels[y][x], 0, cellWidth);
        std::fill_n(&display.painted[y][x], cellWidth, false);
    }
}

void putCell(uint8_t glyph) {
    // The wrap waits for the next byte: after column 80 cursorCol rests at 81, so filling a row
    // does not scroll by itself.
    if (display.cursorCol > screenCols) lineEnd();
    display.cells[display.cursorRow - 1][display.cursorCol - 1] = glyph;
    eraseCellPixels(display.cursorRow, display.cursorCol);
    changed(display.cursorRow);
    ++display.cursorCol;
    display.cursorChanged = true;
}

void scrollUp() {
    // Rows 1..24 move up one row, pixels with them; row 25 never moves.
    for (int r = 0; r < screenRows - 2; ++r) display.cells[r] = display.cells[r + 1];
    display.cells[screenRows - 2].fill(' ');
    // Top to bottom, so that each row is copied before it is overwritten. Row 24 takes nothing in,
    // since row 25 stays put.
    for (int r = 0; r < screenRows - 1; ++r) {
        bool incoming = r < screenRows - 2 && display.rowHasPixels[r + 1];
        if (!incoming && !display.rowHasPixels[r]) continue;
        auto from = (r + 1) * cellHeight, to = r * cellHeight;
        if (incoming) {
            std::copy_n(&display.pixels[from], cellHeight, &display.pixels[to]);
            std::copy_n(&display.painted[from], cellHeight, &display.painted[to]);
        } else {
            std::fill_n(&display.pixels[to], cellHeight, std::array<uint8_t, screenWidth>{});
            std::fill_n(&display.painted[to], cellHeight, std::array<bool, screenWidth>{});
        }
        display.rowHasPixels[r] = incoming;
        if (incoming)
            display.cellHasPixels[r] = display.cellHasPixels[r + 1];
        else
            display.cellHasPixels[r].fill(false);
    }
    for (int r = 1; r < screenRows; ++r) changed(r);
}

void setPixel(int x, int y, int colour) {
    if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return;
    display.pixels[y][x] = static_cast<uint8_t>(colour);
    // Set for colour 0 too, so a bar drawn over in 0 still counts as painted.
    display.painted[y][x] = true;
    display.rowHasPixels[y / cellHeight] = true;
    display.cellHasPixels[y / cellHeight][x / cellWidth] = true;
    changed(y / cellHeight + 1);
}

}  // namespace

void resetDisplayModel() {
    for (auto& row : display.cells) row.fill(' ');
    // Rows without pixels are clear already: a redraw clears only the few
    // rows the bars have crossed.
    for (int row = 0; row < screenRows; ++row) {
        if (!display.rowHasPixels[row]) continue;
        std::fill_n(&display.pixels[row * cellHeight], cellHeight, std::array<uint8_t, screenWidth>{});
        std::fill_n(&display.painted[row * cellHeight], cellHeight, std::array<bool, screenWidth>{});
    }
    display.rowHasPixels.fill(false);
    for (auto& row : display.cellHasPixels) row.fill(false);
    display.cursorRow = 1;
    display.cursorCol = 1;
    display.cursorVisible = false;
    display.rowChanged.fill(true);
    display.cursorChanged = true;
}

void clearScreen() { resetDisplayModel(); }

void placeCursor(int row, int col) {
    display.cursorRow = std::clamp(row, 1, screenRows);
    display.cursorCol = std::clamp(col, 1, screenCols);
    display.cursorChanged = true;
}

void lineEnd() {
    if (display.cursorRow >= screenRows - 1) {
        scrollUp();
        // From row 25 the cursor goes back to 24, the row just emptied.
        display.cursorRow = screenRows - 1;
    } else {
        ++display.cursorRow;
    }
    display.cursorCol = 1;
    display.cursorChanged = true;
}

void writeText(const std::string& text) {
    // Text that does not fit moves whole to the next line: column 75 has room for 6, so 7
    // characters start a new one. From column 1 it stays, and putCell breaks it every 80.
    int room = screenCols - display.cursorCol + 1;
    if (static_cast<int>(text.size()) > room && display.cursorCol > 1) lineEnd();
    for (char ch : text) putCell(static_cast<uint8_t>(ch));
}

void writeLine(const std::string& text) {
    writeText(text);
    lineEnd();
}

std::string numberText(int value) {
    // Widened before negation, so that the lowest int does not overflow where long is wider.
    std::string digits = std::to_string(value < 0 ? -static_cast<long>(value) : value);
    return (value < 0 ? "-" : " ") + digits + " ";
}

void writeNumberLine(int value) { writeLine(numberText(value)); }

// Draws the outline only, with corners in either order; setPixel drops what lies off the plane.
void drawRectangle(int x1, int y1, int x2, int y2, int colour) {
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    for (int x = left; x <= right; ++x) {
        setPixel(x, top, colour);
        setPixel(x, bottom, colour);
    }
    for (int y = top; y <= bottom; ++y) {
        setPixel(left, y, colour);
        setPixel(right, y, colour);
    }
}

// Looks for one non-zero colour on the bottom pixel line of both this row and the row above. A bar
// from 12,83 to 136,97 is found on row 7 (y 97 and 83), columns 2 to 18.
int cellHighlight(int row, int col) {
    if (row < 2 || row > screenRows || col < 1 || col > screenCols) return 0;
    if (!display.rowHasPixels[row - 1] || !display.rowHasPixels[row - 2]) return 0;
    int bottom = row * cellHeight - 1;
    const auto& below = display.pixels[bottom];
    const auto& above = display.pixels[bottom - cellHeight];
    for (int x = (col - 1) * cellWidth; x < col * cellWidth; ++x)
        if (below[x] != 0 && below[x] == above[x]) return below[x];
    return 0;
}

// The length is given because a "\0" literal would convert to an empty string.
std::string extendedKey(uint8_t scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }
