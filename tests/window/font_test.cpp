// The window's glyph table, as generated from the console fonts.
#include "console/window/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A glyph as 14 lines of '#' (ink) and '.'.
std::vector<std::string> picture(uint8_t code) {
    std::vector<std::string> lines;
    for (uint8_t bits : vgaFont[code]) {
        std::string line;
        for (int i = 0; i < 8; ++i) line += bits & (0x80 >> i) ? '#' : '.';
        lines.push_back(line);
    }
    return lines;
}

bool blank(uint8_t code) {
    for (uint8_t bits : vgaFont[code])
        if (bits) return false;
    return true;
}

}  // namespace

TEST(Font, EveryPrintableByteHasInkAndOnlyTheBlanksHaveNone) {
    for (int code = 0; code < 256; ++code) {
        bool shouldBeBlank = code == 0x00 || code == 0x20 || code == 0xFF;
        EXPECT_EQ(blank(uint8_t(code)), shouldBeBlank) << "code 0x" << std::hex << code;
    }
}

// Fonts draw some pictures only as stand-ins for others (double box lines as
// single ones, triangles as arrows); the table must hold the pictures themselves.
TEST(Font, PicturesThatFontsFoldTogetherStayApart) {
    const struct {
        uint8_t code, lookalike;
    } pairs[] = {
        {0xCD, 0xC4}, {0xBA, 0xB3}, {0xC9, 0xDA}, {0xBB, 0xBF}, {0xC8, 0xC0}, {0xBC, 0xD9},
        {0xCC, 0xC3}, {0xB9, 0xB4}, {0x10, 0x1A}, {0x11, 0x1B}, {0x1E, 0x18}, {0x1F, 0x19},
    };
    for (const auto& p : pairs) EXPECT_NE(picture(p.code), picture(p.lookalike)) << int(p.code);
}

TEST(Font, HandCheckedGlyphs) {
    const struct {
        uint8_t code;
        std::vector<std::string> lines;
    } glyphs[] = {
        {'A',
         {"........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.", "##...##.",
          "##...##.", "##...##.", "##...##.", "........", "........"}},
        {0xC9,  // the frames' top left corner, in double lines
         {"........", "........", "........", "........", "........", ".#######", ".##.....", ".##.####", ".##.##..",
          ".##.##..", ".##.##..", ".##.##..", ".##.##..", ".##.##.."}},
        {0xCD,
         {"........", "........", "........", "........", "........", "########", "........", "########", "........",
          "........", "........", "........", "........", "........"}},
        {0xFC,  // a superscript n: the full Greek VGA font draws a copyright sign for it
         {"........", "........", "........", ".###....", ".#..#...", ".#..#...", ".#..#...", ".#..#...", "........",
          "........", "........", "........", "........", "........"}},
        {0xDB,
         {"########", "########", "########", "########", "########", "########", "########", "########", "########",
          "########", "########", "########", "########", "########"}},
    };
    for (const auto& g : glyphs) EXPECT_EQ(picture(g.code), g.lines) << "code " << int(g.code);
}
