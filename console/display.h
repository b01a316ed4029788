// The display model: the truth that every console routine changes and that a
// back end presents. It knows nothing of terminals.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"

struct DisplayModel {
    std::array<std::array<uint8_t, screenCols>, screenRows> cells;      // CP437 byte per cell
    std::array<std::array<uint8_t, screenWidth>, screenHeight> pixels;  // outline colour, 0 none
    // Whether drawRectangle painted a pixel last (in its colour in pixels,
    // colour 0 too) or the cell's glyph shows there: writing a cell, clearing
    // and the blank row that scrolling brings in let the glyph show again.
    std::array<std::array<bool, screenWidth>, screenHeight> painted;
    int cursorRow = 1;                        // 1..25
    int cursorCol = 1;                        // 1..81; 81 waits past the row's end
    bool cursorVisible = false;               // only while an entry waits
    std::array<bool, screenRows> rowChanged;  // rows changed since the last presentation
    // False while a row's (a cell's) pixels are known to be clear and
    // unpainted, colour 0 included: writing, scrolling and presenting skip
    // them, which keeps a very long text from scrolling the whole pixel plane
    // once per row it fills, and a pane redraw from clearing the pixels of
    // cells that no bar crossed.
    std::array<bool, screenRows> rowHasPixels;
    std::array<std::array<bool, screenCols>, screenRows> cellHasPixels;
    bool cursorChanged = true;
};

extern DisplayModel display;

// Resets the model to a blank screen (also for tests).
void resetDisplayModel();

// The bar colour that shows on a cell: a closed outline around its row puts
// pixels on the cell's last pixel line and on the one 14 above it. 0 for none.
int cellHighlight(int row, int col);
