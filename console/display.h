// The display model: the truth that every console routine changes and that a
// back end presents. It knows nothing of terminals.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"

struct DisplayModel {
    std::array<std::array<uint8_t, screenCols>, screenRows> cells;      // CP437 byte per cell
    std::array<std::array<uint8_t, screenWidth>, screenHeight> pixels;  // outline colour, 0 none
    int cursorRow = 1;                                                  // 1..25
    int cursorCol = 1;                                                  // 1..81; 81 waits past the row's end
    bool cursorVisible = false;                                         // only while an entry waits
    std::array<bool, screenRows> rowChanged;                            // rows changed since the last presentation
    // False while a row's pixel lines are known to be clear: writing and
    // scrolling skip them, which keeps a very long text from scrolling the
    // whole pixel plane once per row it fills.
    std::array<bool, screenRows> rowHasPixels;
    bool cursorChanged = true;
};

extern DisplayModel display;

// Resets the model to a blank screen (also for tests).
void resetDisplayModel();

// The bar colour that shows on a cell: a closed outline around its row puts
// pixels on the cell's last pixel line and on the one 14 above it. 0 for none.
int cellHighlight(int row, int col);
