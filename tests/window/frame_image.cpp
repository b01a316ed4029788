/*
 * Writes a frame as a binary PPM, turning palette indices into RGB bytes. Each pixel is repeated
 * scale times across and each finished row scale times down; the final flush makes late write
 * errors count in the result.
 */
#include "tests/window/frame_image.h"

#include <fstream>

bool writeFramePpm(const Frame& frame, const std::string& path, int scale) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << screenWidth * scale << ' ' << screenHeight * scale << "\n255\n";
    std::string line;
    for (int y = 0; y < screenHeight; ++y) {
        line.clear();
        for (int x = 0; x < screenWidth; ++x) {
            uint32_t rgb = palette[frame[y * screenWidth + x] & 15];
            for (int i = 0; i < scale; ++i) {
                line += char(rgb >> 16);
                line += char(rgb >> 8);
                line += char(rgb);
            }
        }
        for (int i = 0; i < scale; ++i) out << line;
    }
    return bool(out.flush());
}
