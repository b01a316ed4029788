// Key texts as the keyboard yields them, for scripts.
#pragma once

#include <string>

#include "console/console.h"

namespace keys {
// The arguments are PC keypad scan codes. The gaps at 0x4A and 0x4E are the grey minus and plus,
// which type plain characters.
inline const std::string home = extendedKey(0x47), up = extendedKey(0x48), pgUp = extendedKey(0x49);
inline const std::string left = extendedKey(0x4B), centre = extendedKey(0x4C), right = extendedKey(0x4D);
inline const std::string end = extendedKey(0x4F), down = extendedKey(0x50), pgDn = extendedKey(0x51);
inline const std::string insert = extendedKey(0x52), del = extendedKey(0x53);
inline const std::string f1 = extendedKey(0x3B), f2 = extendedKey(0x3C), f3 = extendedKey(0x3D);
inline const std::string shiftTab = extendedKey(0x0F);
// Enter is CR, not LF, so a name typed in a script ends in \r.
inline const std::string tab(1, '\t'), enter(1, '\r'), space(1, ' '), backspace(1, '\b'), esc(1, '\x1b');
}  // namespace keys
