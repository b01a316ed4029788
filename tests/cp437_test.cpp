// Code page 437: every byte has a printable glyph.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <set>

namespace {

TEST(Cp437, EveryByteIsAPrintableOneCellGlyph) {
    // iswprint and wcwidth answer by the current locale, and in the plain C locale glyphs past
    // ASCII may count as unprintable. The assertion ends the test where C.UTF-8 cannot be set; the
    // closing setlocale puts "C" back for the tests that follow.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        char32_t glyph = cp437ToUnicode(static_cast<uint8_t>(byte));
        EXPECT_GE(glyph, 0x20u) << byte;
        EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F) << "a control code for byte " << byte;
        EXPECT_TRUE(std::iswprint(static_cast<wint_t>(glyph))) << byte;
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << byte;
        seen.insert(glyph);
    }
    EXPECT_EQ(seen.size(), 255u);  // 0x00 and the blank look alike, as on the PC
    std::setlocale(LC_ALL, "C");
}

TEST(Cp437, KnownGlyphs) {
    struct {
        uint8_t byte;
        char32_t glyph;
    } cases[] = {
        {0x01, U'☺'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x1B, U'←'}, {0x41, U'A'}, {0x7F, U'⌂'},
        {0x82, U'é'}, {0x9C, U'£'}, {0xB9, U'╣'}, {0xBA, U'║'}, {0xBB, U'╗'}, {0xBC, U'╝'},
        {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCC, U'╠'}, {0xCD, U'═'}, {0xE1, U'ß'}, {0xFB, U'√'},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, TypedCharactersFindTheirByteFrom0x80Up) {
    // The round trip starts at 0x80 because low bytes such as 0x01 have glyphs too, yet typing
    // those glyphs must give -1.
    for (int byte = 0x80; byte < 256; ++byte)
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(byte))), byte) << byte;
    EXPECT_EQ(unicodeToCp437(U'☺'), -1);  // would type a control byte
    EXPECT_EQ(unicodeToCp437(U'⌂'), -1);
    EXPECT_EQ(unicodeToCp437(U'€'), -1);
    // A code point here, not a byte: the first test keeps 0x7F to 0x9F out of the glyphs, so no
    // byte can answer to it.
    EXPECT_EQ(unicodeToCp437(0x9B), -1);  // the C1 control code
}

TEST(Cp437, WithoutUnicodeEveryByteHasAnAsciiStandIn) {
    for (int byte = 0; byte < 256; ++byte) {
        char ascii = cp437Ascii(static_cast<uint8_t>(byte));
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << byte;
        char line = cp437LineDrawing(static_cast<uint8_t>(byte));
        // Zero means no line-drawing letter and needs its own check, since find does not see the
        // string's terminator.
        EXPECT_TRUE(line == 0 || std::string("`afgjklmnopqrstuvwxyz{|}~0").find(line) != std::string::npos) << byte;
    }
    EXPECT_EQ(cp437Ascii(0x82), 'e');
    for (uint8_t box : {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xCC, 0xB9})
        EXPECT_NE(cp437LineDrawing(box), 0) << int(box);
    EXPECT_EQ(cp437LineDrawing(0xC9), 'l');
    EXPECT_EQ(cp437LineDrawing(0xCD), 'q');
}

}  // namespace
