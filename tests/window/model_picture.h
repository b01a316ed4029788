// The picture as the tests read the model, made without the renderer: the
// colour number of each pixel, the cell's glyph (ink 15 on 1) unless a
// rectangle painted the pixel last (colour 0 as the background, 1).
#pragma once

#include "console/display.h"
#include "console/window/font.h"

inline int modelPicturePixel(int x, int y) {
    if (display.painted[y][x]) return display.pixels[y][x] == 0 ? 1 : display.pixels[y][x] & 15;
    uint8_t bits = romFont[display.cells[y / cellHeight][x / cellWidth]][y % cellHeight];
    return bits & (0x80 >> x % cellWidth) ? 15 : 1;
}
