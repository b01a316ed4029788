// The window's glyph table, as generated from the ROM font.
#include "console/window/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"

namespace {

// A glyph as 14 lines of '#' (ink) and '.'.
std::vector<std::string> picture(uint8_t code) {
    std::vector<std::string> lines;
    for (uint8_t bits : romFont[code]) {
        std::string line;
        for (int i = 0; i < 8; ++i) line += bits & (0x80 >> i) ? '#' : '.';
        lines.push_back(line);
    }
    return lines;
}

bool blank(uint8_t code) {
    for (uint8_t bits : romFont[code])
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
          "##...##.", "##...##.", "........", "........", "........"}},
        {0xC9,  // the frames' top left corner, in double lines
         {"........", "........", "........", "........", "........", "..######", "..##....", "..##.###", "..##.##.",
          "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##."}},
        {0xBA,
         {"..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.",
          "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##."}},
        {0xCD,
         {"........", "........", "........", "........", "........", "########", "........", "########", "........",
          "........", "........", "........", "........", "........"}},
        {0x10,  // the pointer, not the full-height triangle
         {"........", "........", "#.......", "##......", "###.....", "#####...", "#######.", "#####...", "###.....",
          "##......", "#.......", "........", "........", "........"}},
        {0xFC,  // the superscript n
         {"........", "##.##...", ".##.##..", ".##.##..", ".##.##..", ".##.##..", ".##.##..", "........", "........",
          "........", "........", "........", "........", "........"}},
        {0xDB,
         {"########", "########", "########", "########", "########", "########", "########", "########", "########",
          "########", "########", "########", "########", "########"}},
    };
    for (const auto& g : glyphs) EXPECT_EQ(picture(g.code), g.lines) << "code " << int(g.code);
}

// Frame pieces side by side or one over the other continue each other's
// lines exactly: the double lines stand where the single ones do in their
// own family, and no line jogs where two glyphs meet.
TEST(Font, FrameLinesMeetWithoutAJog) {
    const struct {
        uint8_t first, second;  // above and below, or left and right
        bool stacked;
    } joins[] = {
        {0xBA, 0xC7, true},  {0xBA, 0xB6, true},  {0xC9, 0xBA, true},  {0xBA, 0xC8, true},  {0xBA, 0xCC, true},
        {0xBA, 0xD7, true},  {0xB3, 0xC6, true},  {0xB3, 0xC5, true},  {0xD1, 0xB3, true},  {0xCD, 0xD1, false},
        {0xCD, 0xBB, false}, {0xC9, 0xCD, false}, {0xCD, 0xD8, false}, {0xC4, 0xD2, false}, {0xC4, 0xC5, false},
        {0xC7, 0xC4, false}, {0xCC, 0xCD, false}, {0xCD, 0xB9, false}, {0xCD, 0xCB, false},
    };
    auto column = [](uint8_t code, int x) {
        std::string line;
        for (uint8_t bits : romFont[code]) line += bits & (0x80 >> x) ? '#' : '.';
        return line;
    };
    for (const auto& j : joins) {
        std::string where = std::to_string(j.first) + (j.stacked ? " over " : " beside ") + std::to_string(j.second);
        if (j.stacked)
            EXPECT_EQ(picture(j.first).back(), picture(j.second).front()) << where;
        else
            EXPECT_EQ(column(j.first, 7), column(j.second, 0)) << where;
    }
}

// Every byte's picture is the font's outline for its character: each pixel
// is ink where its centre lies inside the outline (the non-zero rule of
// TrueType), counted here from the points themselves, not drawn by FreeType.
TEST(Font, EveryByteIsTheRomFontsOutline) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, MSNEDIT_ROM_FONT, 0, &face), 0) << MSNEDIT_ROM_FONT;
    ASSERT_EQ(face->units_per_EM, 1600);
    const long unit = 100, baseline = 11;  // a pixel, in font units; rows above the baseline
    int differ = 0;
    for (int code = 0; code < 256; ++code) {
        FT_UInt index = FT_Get_Char_Index(face, cp437ToUnicode(uint8_t(code)));
        ASSERT_NE(index, 0u) << "code " << code;
        ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE), 0) << "code " << code;
        const FT_Outline& outline = face->glyph->outline;
        std::vector<std::string> lines;
        for (int row = 0; row < 14; ++row) {
            std::string line;
            for (int col = 0; col < 8; ++col) {
                // The pixel's centre, y upwards from the baseline.
                long cx = col * unit + unit / 2, cy = (baseline - row) * unit - unit / 2;
                int winding = 0, first = 0;
                for (int c = 0; c < outline.n_contours; ++c) {
                    int last = outline.contours[c];
                    for (int i = first; i <= last; ++i) {
                        ASSERT_TRUE(FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON) << "code " << code;
                        const FT_Vector& a = outline.points[i];
                        const FT_Vector& b = outline.points[i == last ? first : i + 1];
                        if ((a.y <= cy) == (b.y <= cy)) continue;
                        // Where the edge crosses the centre's height, right of it or not.
                        double x = a.x + double(cy - a.y) * (b.x - a.x) / double(b.y - a.y);
                        if (x > cx) winding += b.y > a.y ? 1 : -1;
                    }
                    first = last + 1;
                }
                line += winding ? '#' : '.';
            }
            lines.push_back(line);
        }
        if (lines != picture(uint8_t(code)) && ++differ <= 5) ADD_FAILURE() << "code " << code;
    }
    EXPECT_EQ(differ, 0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
