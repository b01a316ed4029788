// The window's 8 x 14 glyphs of code page 437: the IBM EGA's ROM font,
// generated at build time from its outlines (font_gen).
#pragma once

#include <cstdint>

// Row 0 at the top; bit 7 is the leftmost pixel.
extern const uint8_t romFont[256][14];
