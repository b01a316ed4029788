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
// A file's name is the one the screen shows: its bytes are the characters of
// their glyphs, 0x01-0x1F and 0x7F as their pictures too, so that no byte of a
// name is a control code on the system's side. 0 for byte 0, which no name
// holds; and back, -1 for a character without a glyph (a control code among
// them).
char32_t cp437NameCharacter(uint8_t byte);
int cp437NameByte(char32_t ch);
char cp437LineDrawing(uint8_t byte);
