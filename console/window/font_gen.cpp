// Builds the window's glyph table for code page 437 from console fonts in PSF
// form (version 1 or 2, with their Unicode tables), already decompressed:
//   font_gen OUTPUT.cpp FONT.psf...
// Each byte takes the first font, in the order given, that holds its picture;
// within a font the picture itself comes before a stand-in for it. A byte
// that no font has fails the build, naming it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"

namespace {

constexpr int glyphHeight = 14;
using Glyph = std::vector<uint8_t>;

struct Font {
    std::string name;
    std::map<char32_t, Glyph> glyphs;
};

// Pictures that the VGA fonts lack, and what serves for them there: the
// pointers of 0x10 and 0x11 exist only as the full-height triangles.
const std::map<char32_t, std::vector<char32_t>> standIns = {
    {0x25BA, {0x25B6}},
    {0x25C4, {0x25C0}},
};

// Pictures a font names wrongly: they draw some other character.
const std::map<std::string, std::vector<char32_t>> misdrawn = {
    {"FullGreek-VGA14.psf", {0x207F}},  // the copyright sign
};

uint32_t le32(const std::string& b, size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("truncated header");
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

Font readFont(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Font font;
    font.name = path.substr(path.find_last_of('/') + 1);
    auto fail = [&](const std::string& why) { return std::runtime_error(path + ": " + why); };

    size_t count, size, start;
    bool psf2;
    if (b.size() >= 4 && uint8_t(b[0]) == 0x36 && uint8_t(b[1]) == 0x04) {
        psf2 = false;
        uint8_t mode = uint8_t(b[2]);
        count = mode & 1 ? 512 : 256;
        size = uint8_t(b[3]);
        start = 4;
        if (!(mode & 2 || mode & 4)) throw fail("no Unicode table");
        if (size != glyphHeight) throw fail("glyphs are not 8 x 14");
    } else if (b.size() >= 32 && le32(b, 0) == 0x864AB572) {
        psf2 = true;
        start = le32(b, 8);
        if (!(le32(b, 12) & 1)) throw fail("no Unicode table");
        count = le32(b, 16);
        size = le32(b, 20);
        if (le32(b, 24) != glyphHeight || le32(b, 28) != 8 || size != glyphHeight) throw fail("glyphs are not 8 x 14");
    } else {
        throw fail("not a PSF font");
    }
    size_t at = start + count * size;
    if (at > b.size()) throw fail("truncated glyphs");

    // Each glyph's entry names first the character it is drawn for, then
    // those it merely stands in for (Uni2-VGA14 draws the double box lines
    // as single ones, and the triangles as arrows), then sequences of
    // combining characters. Only the first counts: a stand-in would show a
    // different picture.
    for (size_t g = 0; g < count; ++g) {
        Glyph glyph(b.begin() + start + g * size, b.begin() + start + (g + 1) * size);
        bool own = true, sequences = false;
        for (;;) {
            if (at >= b.size()) throw fail("truncated Unicode table");
            char32_t ch;
            if (psf2) {
                uint8_t byte = uint8_t(b[at]);
                if (byte == 0xFF) {
                    ++at;
                    break;
                }
                if (byte == 0xFE) {
                    sequences = true;
                    ++at;
                    continue;
                }
                if (!nextUtf8(b, at, ch)) throw fail("bad UTF-8 in Unicode table");
            } else {
                if (at + 2 > b.size()) throw fail("truncated Unicode table");
                ch = uint8_t(b[at]) | uint8_t(b[at + 1]) << 8;
                at += 2;
                if (ch == 0xFFFF) break;
                if (ch == 0xFFFE) {
                    sequences = true;
                    continue;
                }
            }
            // An empty glyph for a character with ink is a hole in the font
            // (Uni2-VGA14 has one for the pilcrow): look further.
            bool hole =
                ch != 0x20 && ch != 0xA0 && std::all_of(glyph.begin(), glyph.end(), [](uint8_t line) { return !line; });
            bool wrong = false;
            if (auto m = misdrawn.find(font.name); m != misdrawn.end())
                wrong = std::find(m->second.begin(), m->second.end(), ch) != m->second.end();
            if (own && !sequences && !hole && !wrong) font.glyphs.emplace(ch, glyph);
            own = false;
        }
    }
    return font;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: font_gen OUTPUT.cpp FONT.psf...\n");
        return 2;
    }
    try {
        std::vector<Font> fonts;
        for (int i = 2; i < argc; ++i) fonts.push_back(readFont(argv[i]));

        std::string out =
            "// Generated by font_gen from the console fonts each line names; do not edit.\n"
            "#include \"console/window/font.h\"\n\n"
            "const uint8_t vgaFont[256][14] = {\n";
        std::string missing;
        for (int code = 0; code < 256; ++code) {
            char32_t want = cp437ToUnicode(uint8_t(code));
            std::vector<char32_t> choices{want};
            if (auto s = standIns.find(want); s != standIns.end())
                choices.insert(choices.end(), s->second.begin(), s->second.end());
            const Glyph* found = nullptr;
            std::string from;
            for (const Font& font : fonts) {
                for (char32_t ch : choices) {
                    if (auto g = font.glyphs.find(ch); g != font.glyphs.end()) {
                        found = &g->second;
                        char as[16];
                        std::snprintf(as, sizeof as, "U+%04X", unsigned(ch));
                        from = font.name + (ch == want ? "" : std::string(" as ") + as);
                        break;
                    }
                }
                if (found) break;
            }
            char head[64];
            std::snprintf(head, sizeof head, "0x%02X U+%04X", code, unsigned(want));
            if (!found) {
                missing += std::string("  ") + head + "\n";
                continue;
            }
            out += "    {";
            for (int row = 0; row < glyphHeight; ++row) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X%s", (*found)[row], row + 1 < glyphHeight ? ", " : "");
                out += byte;
            }
            out += "},  // " + std::string(head) + " " + from + "\n";
        }
        out += "};\n";
        if (!missing.empty()) {
            std::fprintf(stderr, "font_gen: no font given holds these code page 437 pictures:\n%s", missing.c_str());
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
