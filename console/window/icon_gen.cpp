// Makes the window program's icon at build time from the editor itself: its
// start screen (the headless back end, run in an empty directory), shrunk by
// area averaging to 256 pixels wide on a transparent square, as a PNG.
//   msnedit_icon_gen OUTPUT.png
#include <zlib.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/headless/headless.h"
#include "console/window/framebuffer.h"
#include "core/core.h"
#include "core/editor_state.h"

namespace {

constexpr int side = 256;
constexpr int pictureHeight = side * screenHeight / screenWidth;  // 140
constexpr int top = (side - pictureHeight) / 2;

void appendBig(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void appendChunk(std::string& png, const char* type, const std::string& data) {
    appendBig(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    appendBig(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The picture's colour over [x0, x1) x [y0, y1) of the frame, averaged by area.
std::array<double, 3> average(const Frame& frame, double x0, double x1, double y0, double y1) {
    std::array<double, 3> sum{};
    double area = 0;
    for (int y = static_cast<int>(y0); y < y1 && y < screenHeight; ++y) {
        double h = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < x1 && x < screenWidth; ++x) {
            double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) * h;
            uint32_t rgb = palette[frame[y * screenWidth + x] & 15];
            sum[0] += w * (rgb >> 16);
            sum[1] += w * (rgb >> 8 & 0xFF);
            sum[2] += w * (rgb & 0xFF);
            area += w;
        }
    }
    for (double& channel : sum) channel /= area;
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: msnedit_icon_gen OUTPUT.png\n");
        return 2;
    }
    editor = EditorState{};
    headlessReset();
    char name[] = "msnedit";
    char* words[] = {name};
    setCommandLine(1, words, 1);
    try {
        startEditor();  // until it waits for a key that the empty script lacks
    } catch (const ProgramEnd&) {
    }
    static Frame frame;
    renderFrame(display, false, frame);

    // RGBA rows, each after its filter byte (none); transparent above and below.
    std::string raw;
    double step = static_cast<double>(screenWidth) / side;
    for (int y = 0; y < side; ++y) {
        raw += '\0';
        for (int x = 0; x < side; ++x) {
            if (y < top || y >= top + pictureHeight) {
                raw.append(4, '\0');
                continue;
            }
            auto rgb = average(frame, x * step, (x + 1) * step, (y - top) * step, (y - top + 1) * step);
            for (double channel : rgb) raw += static_cast<char>(static_cast<int>(channel + 0.5));
            raw += '\xFF';
        }
    }
    std::vector<Bytef> packed(compressBound(raw.size()));
    uLongf packedSize = packed.size();
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK) {
        std::fprintf(stderr, "msnedit_icon_gen: cannot compress\n");
        return 1;
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    appendBig(header, side);
    appendBig(header, side);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    appendChunk(png, "IEND", "");
    FILE* out = std::fopen(argv[1], "wb");
    bool written = out && std::fwrite(png.data(), 1, png.size(), out) == png.size();
    if (out && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "msnedit_icon_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
