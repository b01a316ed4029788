// The window's picture of the display model.
#include "console/window/framebuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/window/font.h"

// Draws the display model as one byte per pixel, each a colour number, then enlarges rows of that
// picture into a 32-bit pixel buffer. renderFrame works in layers, each overwriting the one
// before: cell glyphs, painted pixels, then the cursor. scalePictureRows only reads the frame, so
// it must be rendered first; colour numbers become real pixels there, through the table the caller
// passes.
const std::array<uint32_t, 16> palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr uint8_t ink = 15, background = 1;

// The eight colour numbers of each glyph line, so that a cell's line is one
// copy.
using Span = std::array<uint8_t, cellWidth>;
// Built at compile time and indexed by a glyph's line byte, bit 7 leftmost: 0x81 gives 15, six 1s,
// 15.
constexpr std::array<Span, 256> spans = [] {
    std::array<Span, 256> table{};
    for (int bits = 0; bits < 256; ++bits)
        for (int i = 0; i < cellWidth; ++i) table[bits][i] = bits & (0x80 >> i) ? ink : background;
    return table;
}();

}  // namespace

void renderFrame(const DisplayModel& model, bool cursorOn, Frame& frame) {
    for (int row = 0; row < screenRows; ++row) {
        const auto& cells = model.cells[row];
        for (int line = 0; line < cellHeight; ++line) {
            int y = row * cellHeight + line;
            uint8_t* out = &frame[y * screenWidth];
            for (int col = 0; col < screenCols; ++col)
                std::memcpy(out + col * cellWidth, spans[romFont[cells[col]][line]].data(), cellWidth);
            if (!model.rowHasPixels[row]) continue;
            const auto& painted = model.painted[y];
            const auto& pixels = model.pixels[y];
            for (int col = 0; col < screenCols; ++col) {
                if (!model.cellHasPixels[row][col]) continue;
                for (int x = col * cellWidth; x < (col + 1) * cellWidth; ++x) {
                    // Only 16 colours exist; the palette index stays in range.
                    uint8_t colour = pixels[x] & 15;
                    // Unpainted pixels keep the glyph beneath. A painted 0 still covers ink, but
                    // as colour 1.
                    if (painted[x]) out[x] = colour == 0 ? background : colour;
                }
            }
        }
    }
    if (cursorOn && model.cursorVisible) {
        // Past the row's end the cursor waits on the last column, as the
        // terminal shows it.
        int row = std::clamp(model.cursorRow, 1, screenRows) - 1;
        // The model counts from 1, so columns 0 and 1 both give index 0.
        int col = std::clamp(model.cursorCol, 1, screenCols) - 1;
        for (int line = cellHeight - 2; line < cellHeight; ++line)
            std::memset(&frame[(row * cellHeight + line) * screenWidth + col * cellWidth], ink, cellWidth);
    }
}

void scalePictureRows(const Frame& frame, int first, int end, int scale, const std::array<uint32_t, 16>& colours,
                      void* output, int pitch, int width, int height, int x, int y) {
    int left = std::max(0, x), right = std::min(width, x + screenWidth * scale);
    if (left >= right || scale < 1) return;
    for (int row = first; row < end; ++row) {
        int top = y + row * scale;
        // Clips each enlarged row by itself: with y = -3 and scale 2, row 1 has top -1 and shows
        // only its lower line, at 0.
        int from = std::max(0, top), to = std::min(height, top + scale);
        if (from >= to) continue;
        auto* line = reinterpret_cast<uint32_t*>(static_cast<char*>(output) + static_cast<ptrdiff_t>(from) * pitch);
        const uint8_t* colour = &frame[static_cast<size_t>(row) * screenWidth];
        // out starts at x even when that is negative and advances through clipped pixels too,
        // which keeps the visible ones in place.
        for (int pixel = 0, out = x; pixel < screenWidth; ++pixel) {
            uint32_t value = colours[colour[pixel] & 15];
            for (int k = 0; k < scale; ++k, ++out)
                if (out >= left && out < right) line[out] = value;
        }
        // The row's other lines repeat the first visible one, copying only left to right so that
        // output beside the picture stays untouched.
        for (int copy = from + 1; copy < to; ++copy)
            std::memcpy(static_cast<char*>(output) + static_cast<ptrdiff_t>(copy) * pitch + left * 4, line + left,
                        static_cast<size_t>(right - left) * 4);
    }
}
