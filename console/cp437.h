// Code page 437, the display's character set, and what a terminal shows for
// each of its bytes.
#pragma once

#include <cstdint>

// The Unicode glyph of a byte: all 256 are printable, 0x00-0x1F as the PC's
// pictures and 0x7F as the house, so no byte can act on a terminal.
char32_t cp437ToUnicode(uint8_t byte);
// The byte of a typed character from 0x80 up, or -1 where code page 437 has
// none. Control pictures do not count: typed into a name they would become
// control bytes in a mission file.
int unicodeToCp437(char32_t ch);
// For a terminal without Unicode: a printable ASCII stand-in, and for the
// line-drawing bytes the line-drawing set's letter (0 where there is none).
char cp437Ascii(uint8_t byte);
char cp437LineDrawing(uint8_t byte);
