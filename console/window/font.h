// The window's 8 x 14 glyphs of code page 437, generated at build time from
// the system's VGA console fonts.
#pragma once

#include <cstdint>

// Row 0 at the top; bit 7 is the leftmost pixel.
extern const uint8_t vgaFont[256][14];
