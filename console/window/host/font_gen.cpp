// Builds the window's glyph table for code page 437 from the IBM EGA's 8 x 14
// ROM font as an outline font whose outlines lie on a grid of whole pixels
// (Px_IBM_EGA8.ttf of Debian's fonts-pc), read with FreeType:
//   font_gen OUTPUT.cpp FONT.ttf
// At 16 pixels to the em each outline is exactly the ROM's bitmap, so it is
// drawn monochrome and without hinting. A byte the font has no picture for,
// or a font whose cells are not 8 x 14 whole pixels, fails the build, naming
// what is wrong. A program for the build machine: it builds on its own
// (console/window/host/), also where the editor is built for another system.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "console/cp437.h"

namespace {

constexpr int glyphWidth = 8, glyphHeight = 14, pixelsPerEm = 16;
using Glyph = uint8_t[glyphHeight];

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

class FontFile {
   public:
    explicit FontFile(const std::string& path) : path(path) {
        if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType does not start");
        if (FT_New_Face(library, path.c_str(), 0, &face)) {
            FT_Done_FreeType(library);
            throw std::runtime_error(path + ": cannot be read as a font");
        }
    }
    ~FontFile() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    std::string path;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

std::runtime_error failure(const FontFile& font, const std::string& why) {
    return std::runtime_error(font.path + ": " + why);
}

// The cell: 8 x 14 pixels at 16 to the em, the baseline under the ascender's
// rows. Returns the rows above the baseline.
int checkCell(const FontFile& font) {
    FT_Face face = font.face;
    if (!FT_IS_SCALABLE(face)) throw failure(font, "not an outline font");
    if (face->units_per_EM % pixelsPerEm) throw failure(font, "its units do not make whole pixels");
    int unit = face->units_per_EM / pixelsPerEm;
    if (face->ascender % unit || face->descender % unit)
        throw failure(font, "its baseline does not lie between two pixel rows");
    int above = face->ascender / unit, below = -face->descender / unit;
    if (above + below != glyphHeight)
        throw failure(font, "its cells are " + std::to_string(above + below) + " pixels high, not " +
                                std::to_string(glyphHeight));
    if (FT_Set_Pixel_Sizes(face, 0, pixelsPerEm)) throw failure(font, "cannot be drawn at 16 pixels to the em");
    return above;
}

// The picture of one character: false when the font has none.
bool drawGlyph(const FontFile& font, int above, char32_t ch, Glyph& glyph) {
    FT_Face face = font.face;
    FT_UInt index = FT_Get_Char_Index(face, ch);
    if (index == 0) return false;
    std::string name = "U+" + hex(unsigned(ch), 4);
    // In font units first: every point on the pixel grid, or the bitmap
    // would only approximate the ROM's.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE)) throw failure(font, name + " cannot be loaded");
    FT_GlyphSlot slot = face->glyph;
    int unit = face->units_per_EM / pixelsPerEm;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) throw failure(font, name + " is no outline");
    if (slot->advance.x != glyphWidth * unit) throw failure(font, name + " is not 8 pixels wide");
    const FT_Outline& outline = slot->outline;
    for (int i = 0; i < outline.n_points; ++i)
        if (outline.points[i].x % unit || outline.points[i].y % unit)
            throw failure(font, name + " has a point off the pixel grid");

    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO))
        throw failure(font, name + " cannot be drawn");
    const FT_Bitmap& bitmap = slot->bitmap;
    for (uint8_t& line : glyph) line = 0;
    for (unsigned y = 0; y < bitmap.rows; ++y)
        for (unsigned x = 0; x < bitmap.width; ++x) {
            if (!(bitmap.buffer[y * bitmap.pitch + x / 8] & (0x80 >> x % 8))) continue;
            int row = above - slot->bitmap_top + int(y), col = slot->bitmap_left + int(x);
            if (row < 0 || row >= glyphHeight || col < 0 || col >= glyphWidth)
                throw failure(font, name + " has ink outside its 8 x 14 cell");
            glyph[row] |= uint8_t(0x80 >> col);
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_gen OUTPUT.cpp FONT.ttf\n");
        return 2;
    }
    try {
        FontFile font(argv[2]);
        int above = checkCell(font);
        std::string fontName = font.path.substr(font.path.find_last_of('/') + 1);
        std::string out = "// Generated by font_gen from " + fontName +
                          " (fonts-pc; CC BY-SA 4.0, VileR); do not edit.\n"
                          "#include \"console/window/font.h\"\n\n"
                          "const uint8_t romFont[256][14] = {\n";
        std::string missing;
        for (int code = 0; code < 256; ++code) {
            // 0x00 shows blank, as the font's space.
            char32_t ch = cp437ToUnicode(uint8_t(code));
            std::string head = "0x" + hex(unsigned(code), 2) + " U+" + hex(unsigned(ch), 4);
            Glyph glyph;
            if (!drawGlyph(font, above, ch, glyph)) {
                missing += "  " + head + "\n";
                continue;
            }
            out += "    {";
            for (int row = 0; row < glyphHeight; ++row)
                out += "0x" + hex(glyph[row], 2) + (row + 1 < glyphHeight ? ", " : "");
            out += "},  // " + head + "\n";
        }
        out += "};\n";
        if (!missing.empty()) {
            std::fprintf(stderr, "font_gen: %s has no picture for these code page 437 bytes:\n%s", argv[2],
                         missing.c_str());
            return 1;
        }
        std::ofstream file(argv[1], std::ios::binary);
        file << out;
        if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "font_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
