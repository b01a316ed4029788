// The PC's key vocabulary: every key of the keyboard that has a key text, with
// its Shift, Ctrl and Alt variants, and what typed characters become. Each
// back end names the keys it sees in these terms.
#pragma once

#include <string>

enum class BaseKey {
    up,
    down,
    left,
    right,
    home,
    end,
    pageUp,
    pageDown,
    insert,
    del,
    centre,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    enter,
    backspace,
    tab,
    esc,
    focusIn,
    focusOut,  // not keys, but a terminal may report them as such
    literal,   // a plain character: KeyRef::literal
};
enum class Modifier { plain, shift, ctrl, alt, none };

struct KeyRef {
    BaseKey base = BaseKey::literal;
    Modifier mod = Modifier::none;
    char literal = 0;
};

// The key text of a variant: "" where the PC has no such key.
std::string keyRefText(KeyRef ref);
// Alt held with the key that types this ASCII character: "" where the PC
// has no such key.
std::string altKeyText(int ch);
// A typed character: ASCII as itself, the rest as its code page 437 byte,
// "" where there is none (or only a control picture).
std::string typedKeyText(char32_t ch);
