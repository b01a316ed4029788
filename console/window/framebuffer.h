// The window's picture of the display model: 640 x 350 colour numbers, as the
// display of the model shows them. No graphics library: a back end only
// turns the colour numbers into its own pixels.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "console/display.h"

// 0xRRGGBB of the 16 colours: 0 000000, 1 0000AA, 2 00AA00, 3 00AAAA, 4 AA0000, 5 AA00AA, 6 AA5500, 7 AAAAAA,
// 8 555555, 9 5555FF, 10 55FF55, 11 55FFFF, 12 FF5555, 13 FF55FF, 14 FFFF55, 15 FFFFFF
extern const std::array<uint32_t, 16> palette;

using Frame = std::array<uint8_t, screenWidth * screenHeight>;  // colour numbers, row-major

// The picture the display shows: each cell's glyph, ink 15 on 1, where the glyph shows; the painted
// colour elsewhere (0 shows as the background, 1). The text cursor, when cursorOn and the model
// shows it, is a two-pixel line (colour 15) at the bottom of its cell (rows 12-13 of the cell).
void renderFrame(const DisplayModel& model, bool cursorOn, Frame& frame);

// Picture rows first..end-1 (0-based pixel rows) at a whole scale, each colour number as the 32-bit
// pixel that colours gives for it, into an output of width x height pixels (pitch bytes a row) with
// the picture's top left at x, y; what falls outside the output is left out.
void scalePictureRows(const Frame& frame, int first, int end, int scale, const std::array<uint32_t, 16>& colours,
                      void* output, int pitch, int width, int height, int x, int y);
