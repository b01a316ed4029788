// The PC's key vocabulary as tables: the scan code of every key variant and
// of the Alt letters.
#include "console/pc_keys.h"

#include "console/console.h"
#include "console/cp437.h"

namespace {

// A variant: 0 none, a scan code for an extended key, or ordinary(ch).
constexpr int ordinaryFlag = 0x100;
constexpr int ordinary(int ch) { return ordinaryFlag | ch; }

struct Variants {
    int plain, shift, ctrl, alt;
};

// The PC's codes for each key, indexed by BaseKey up to esc.
constexpr Variants variants[] = {
    {0x48, 0x48, 0x8D, 0x98},                          // up
    {0x50, 0x50, 0x91, 0xA0},                          // down
    {0x4B, 0x4B, 0x73, 0x9B},                          // left
    {0x4D, 0x4D, 0x74, 0x9D},                          // right
    {0x47, 0x47, 0x77, 0x97},                          // home
    {0x4F, 0x4F, 0x75, 0x9F},                          // end
    {0x49, 0x49, 0x84, 0x99},                          // pageUp
    {0x51, 0x51, 0x76, 0xA1},                          // pageDown
    {0x52, 0x52, 0x92, 0xA2},                          // insert
    {0x53, 0x53, 0x93, 0xA3},                          // del
    {0x4C, 0x4C, 0x8F, 0},                             // centre
    {0x3B, 0x54, 0x5E, 0x68},                          // f1
    {0x3C, 0x55, 0x5F, 0x69},                          // f2
    {0x3D, 0x56, 0x60, 0x6A},                          // f3
    {0x3E, 0x57, 0x61, 0x6B},                          // f4
    {0x3F, 0x58, 0x62, 0x6C},                          // f5
    {0x40, 0x59, 0x63, 0x6D},                          // f6
    {0x41, 0x5A, 0x64, 0x6E},                          // f7
    {0x42, 0x5B, 0x65, 0x6F},                          // f8
    {0x43, 0x5C, 0x66, 0x70},                          // f9
    {0x44, 0x5D, 0x67, 0x71},                          // f10
    {0x85, 0x87, 0x89, 0x8B},                          // f11
    {0x86, 0x88, 0x8A, 0x8C},                          // f12
    {ordinary(13), ordinary(13), ordinary(10), 0x1C},  // enter
    {ordinary(8), ordinary(8), ordinary(127), 0x0E},   // backspace
    {ordinary(9), 0x0F, 0x94, 0xA5},                   // tab
    {ordinary(27), ordinary(27), ordinary(27), 0x01},  // esc
};

// Alt with a character: the scan code of the key that types it.
int altScanCode(int ch) {
    static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int rowStart[] = {0x10, 0x1E, 0x2C};
    if (ch >= 'A' && ch <= 'Z') ch += 32;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == ch) return rowStart[r] + i;
    if (ch >= '1' && ch <= '9') return 0x78 + (ch - '1');
    switch (ch) {
    case '0': return 0x81;
    case '-': return 0x82;
    case '=': return 0x83;
    case '[': return 0x1A;
    case ']': return 0x1B;
    case ';': return 0x27;
    case '\'': return 0x28;
    case '`': return 0x29;
    case '\\': return 0x2B;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    case 8:
    case 127: return 0x0E;
    case 10:
    case 13: return 0x1C;
    case 9: return 0xA5;
    case 27: return 0x01;
    default: return 0;
    }
}

}  // namespace

std::string keyRefText(KeyRef key) {
    if (key.mod == Modifier::none) return "";
    if (key.base == BaseKey::literal) return std::string(1, key.literal);
    if (key.base > BaseKey::esc) return "";
    const Variants& v = variants[static_cast<int>(key.base)];
    int code = key.mod == Modifier::plain   ? v.plain
               : key.mod == Modifier::shift ? v.shift
               : key.mod == Modifier::ctrl  ? v.ctrl
                                            : v.alt;
    if (code == 0) return "";
    if (code & ordinaryFlag) return std::string(1, static_cast<char>(code & 0xFF));
    return extendedKey(static_cast<uint8_t>(code));
}

std::string altKeyText(int ch) {
    int code = ch >= 0 && ch < 0x80 ? altScanCode(ch) : 0;
    return code ? extendedKey(static_cast<uint8_t>(code)) : "";
}

std::string typedKeyText(char32_t ch) {
    if (ch < 0x80) return std::string(1, static_cast<char>(ch));
    int byte = unicodeToCp437(ch);
    return byte < 0 ? "" : std::string(1, static_cast<char>(byte));
}
