// Makes the window program's icons at build time, one picture drawn for each
// size: a pane of the editor's screen in the display's colours, a blue square
// with the double-line frame, and a selection bar in light green. From 24
// pixels on the pane has its header line and rows of text; from 64 on the
// header reads "MSN" in the window's own glyphs (the 8 x 14 ROM font's). Whole pixels only, so
// that no size is a blur of another.
// A mission file's icon (for file managers) is a white sheet with its
// corner turned down, bearing a smaller copy of the program's.
//   msnedit_icon_gen DIRECTORY   (writes msnedit-window-N.png for each size N,
//                                 all of them in msnedit-window.ico, and
//                                 application-x-msnedit-mission-N.png)
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/window/font.h"

namespace {

constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr uint32_t blue = 0x0000AA, white = 0xFFFFFF, lightGreen = 0x55FF55;
constexpr uint32_t grey = 0x555555, lightGrey = 0xAAAAAA;
constexpr uint32_t clear = 0xFF000000;  // no colour: the picture shows through

struct Picture {
    int side;
    std::vector<uint32_t> rgb;
    explicit Picture(int s) : side(s), rgb(static_cast<size_t>(s) * s, blue) {}
    void fill(int x1, int y1, int x2, int y2, uint32_t colour) {  // [x1, x2) x [y1, y2)
        for (int y = std::max(0, y1); y < std::min(side, y2); ++y)
            for (int x = std::max(0, x1); x < std::min(side, x2); ++x) rgb[static_cast<size_t>(y) * side + x] = colour;
    }
    // A rectangle's outline, t pixels wide, inside [x1, x2) x [y1, y2).
    void outline(int x1, int y1, int x2, int y2, int t, uint32_t colour) {
        fill(x1, y1, x2, y1 + t, colour);
        fill(x1, y2 - t, x2, y2, colour);
        fill(x1, y1, x1 + t, y2, colour);
        fill(x2 - t, y1, x2, y2, colour);
    }
    void glyph(int x, int y, unsigned char byte, int scale, uint32_t colour) {
        for (int line = 0; line < 14; ++line)
            for (int i = 0; i < 8; ++i)
                if (romFont[byte][line] & (0x80 >> i))
                    fill(x + i * scale, y + line * scale, x + (i + 1) * scale, y + (line + 1) * scale, colour);
    }
};

Picture draw(int side) {
    Picture p(side);
    int t = std::max(1, side / 48);                   // one line of the frame
    int m = side >= 32 ? std::max(1, side / 32) : 0;  // the margin outside it
    // The double line: an outer and an inner outline, a line's width apart.
    p.outline(m, m, side - m, side - m, t, white);
    int inner = m + 2 * t;
    p.outline(inner, inner, side - inner, side - inner, t, white);
    int top = inner + t;  // the pane's inside
    int left = inner + t, right = side - inner - t, bottom = side - inner - t;
    if (side >= 24) {
        // The header, and its double line across (the frame's T-joints).
        int scale = side >= 64 ? std::max(1, side / 80) : 0;
        int header = scale ? 14 * scale + 4 * t : std::max(3, side / 6);
        if (scale) {
            int width = 3 * 8 * scale;
            int x = (side - width) / 2, y = top + (header - 14 * scale) / 2;
            const char* text = "MSN";
            for (int i = 0; i < 3; ++i)
                p.glyph(x + i * 8 * scale, y, static_cast<unsigned char>(text[i]), scale, white);
        }
        int divider = top + header;
        p.fill(inner, divider, side - inner, divider + t, white);
        p.fill(inner, divider + 2 * t, side - inner, divider + 3 * t, white);
        top = divider + 3 * t;
    }
    int gap = std::max(1, t);
    if (side < 24) {
        // Room for the bar alone, across the middle.
        int y = side / 2 - 2;
        p.outline(left + gap, y, right - gap, y + 4, t, lightGreen);
        return p;
    }
    // Rows of text, the second under the selection bar.
    int rowHeight = std::max(3, (bottom - top) / 6);
    int rows = (bottom - top - gap) / rowHeight;
    for (int r = 0; r < rows; ++r) {
        int y = top + gap + r * rowHeight;
        bool selected = r == 1;
        {
            int textHeight = std::max(1, rowHeight / 3);
            int y0 = y + (rowHeight - textHeight) / 2;
            int length = (right - left) * (r % 3 == 2 ? 45 : r % 3 == 1 ? 70 : 58) / 100;
            p.fill(left + 2 * gap + t, y0, left + 2 * gap + t + length, y0 + textHeight, white);
        }
        if (selected) p.outline(left + gap, y, right - gap, y + rowHeight, t, lightGreen);
    }
    return p;
}

// The sheet: white, outlined in grey, its top right corner folded; the
// program's picture on it, as large as the sheet leaves room for.
Picture drawMission(int side) {
    Picture p(side);
    p.fill(0, 0, side, side, clear);
    int t = std::max(1, side / 32);
    int x1 = side / 8, x2 = side - side / 8, y1 = 0, y2 = side;
    int fold = std::max(3, side / 4);
    for (int y = y1; y < y2; ++y) {
        // Left of the fold's diagonal, the sheet.
        int right = y < y1 + fold ? x2 - fold + (y - y1) : x2;
        p.fill(x1, y, right, y + 1, white);
        p.fill(x1, y, x1 + t, y + 1, grey);
        p.fill(right - t, y, right, y + 1, grey);
    }
    p.fill(x1, y1, x2 - fold, y1 + t, grey);
    p.fill(x1, y2 - t, x2, y2, grey);
    // The folded corner, a grey triangle under the diagonal.
    for (int y = y1; y < y1 + fold; ++y) p.fill(x2 - fold, y, x2 - fold + (y - y1) + 1, y + 1, lightGrey);
    p.fill(x2 - fold, y1 + fold - t, x2, y1 + fold, grey);
    p.fill(x2 - fold, y1, x2 - fold + t, y1 + fold, grey);
    // The program's picture, at a size that is drawn for it.
    int room = std::min(x2 - x1 - 2 * t, y2 - y1 - fold - 2 * t);
    int inner = 0;
    for (int size : sizes)
        if (size <= room) inner = size;
    int x0 = x1 + (x2 - x1 - room) / 2, yTop = y2 - t - (y2 - t - (y1 + fold) - room) / 2 - room;
    if (inner == 0) {
        // Too small for the frame: the blue and the bar alone.
        p.fill(x0, yTop, x0 + room, yTop + room, blue);
        p.fill(x0 + 1, yTop + room / 2 - 1, x0 + room - 1, yTop + room / 2 + 1, lightGreen);
        return p;
    }
    Picture pane = draw(inner);
    x0 = x1 + (x2 - x1 - inner) / 2;
    yTop = y2 - t - (y2 - t - (y1 + fold) - inner) / 2 - inner;
    for (int y = 0; y < inner; ++y)
        for (int x = 0; x < inner; ++x)
            p.rgb[static_cast<size_t>(yTop + y) * side + x0 + x] = pane.rgb[static_cast<size_t>(y) * inner + x];
    return p;
}

void appendBig(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void appendChunk(std::string& png, const char* type, const std::string& data) {
    appendBig(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    appendBig(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

void appendLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

bool writeFile(const std::string& bytes, const std::string& path) {
    FILE* out = std::fopen(path.c_str(), "wb");
    bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out && std::fclose(out) != 0) written = false;
    return written;
}

// Every size in one icon file, as Windows takes it: each picture as its PNG.
std::string icoBytes(const std::vector<std::string>& pngs) {
    std::string ico;
    appendLittle(ico, 0, 2);
    appendLittle(ico, 1, 2);  // an icon
    appendLittle(ico, static_cast<uint32_t>(pngs.size()), 2);
    size_t offset = 6 + 16 * pngs.size();
    for (size_t i = 0; i < pngs.size(); ++i) {
        int side = sizes[i];
        ico += static_cast<char>(side >= 256 ? 0 : side);  // 0 stands for 256
        ico += static_cast<char>(side >= 256 ? 0 : side);
        appendLittle(ico, 0, 2);   // no palette
        appendLittle(ico, 1, 2);   // planes
        appendLittle(ico, 24, 2);  // bits per pixel
        appendLittle(ico, static_cast<uint32_t>(pngs[i].size()), 4);
        appendLittle(ico, static_cast<uint32_t>(offset), 4);
        offset += pngs[i].size();
    }
    for (const std::string& png : pngs) ico += png;
    return ico;
}

// The picture as a PNG file's bytes; "" when it cannot be packed.
std::string pngBytes(const Picture& p) {
    // RGB rows, each after its filter byte (none); with an alpha channel
    // where some pixel is clear.
    bool alpha = std::find(p.rgb.begin(), p.rgb.end(), clear) != p.rgb.end();
    std::string raw;
    for (int y = 0; y < p.side; ++y) {
        raw += '\0';
        for (int x = 0; x < p.side; ++x) {
            uint32_t rgb = p.rgb[static_cast<size_t>(y) * p.side + x];
            raw += static_cast<char>(rgb >> 16 & 0xFF);
            raw += static_cast<char>(rgb >> 8 & 0xFF);
            raw += static_cast<char>(rgb & 0xFF);
            if (alpha) raw += static_cast<char>(rgb == clear ? 0 : 0xFF);
        }
    }
    std::vector<Bytef> packed(compressBound(raw.size()));
    uLongf packedSize = packed.size();
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK)
        return "";
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    appendBig(header, static_cast<uint32_t>(p.side));
    appendBig(header, static_cast<uint32_t>(p.side));
    // 8 bits, RGB (or RGBA), deflate, no filter, no interlace
    header += std::string(alpha ? "\x08\x06\x00\x00\x00" : "\x08\x02\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    appendChunk(png, "IEND", "");
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: msnedit_icon_gen DIRECTORY\n");
        return 2;
    }
    std::vector<std::string> pngs;
    for (int side : sizes) {
        std::string path = std::string(argv[1]) + "/msnedit-window-" + std::to_string(side) + ".png";
        pngs.push_back(pngBytes(draw(side)));
        if (pngs.back().empty() || !writeFile(pngs.back(), path)) {
            std::fprintf(stderr, "msnedit_icon_gen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    for (int side : sizes) {
        std::string path = std::string(argv[1]) + "/application-x-msnedit-mission-" + std::to_string(side) + ".png";
        std::string png = pngBytes(drawMission(side));
        if (png.empty() || !writeFile(png, path)) {
            std::fprintf(stderr, "msnedit_icon_gen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::string ico = std::string(argv[1]) + "/msnedit-window.ico";
    if (!writeFile(icoBytes(pngs), ico)) {
        std::fprintf(stderr, "msnedit_icon_gen: cannot write %s\n", ico.c_str());
        return 1;
    }
    return 0;
}
