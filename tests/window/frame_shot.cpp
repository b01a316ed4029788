// Writes a frame of the window's picture as a PPM image, to look at:
//   msnedit_frame_shot OUTPUT.ppm [start|glyphs] [SCALE]
// "start" (the default) is the editor's start screen in the current
// directory; "glyphs" is every code page 437 byte, 32 to a row.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/display.h"
#include "console/window/framebuffer.h"
#include "tests/harness.h"
#include "tests/window/frame_image.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: msnedit_frame_shot OUTPUT.ppm [start|glyphs] [SCALE]\n");
        return 2;
    }
    std::string what = argc > 2 ? argv[2] : "start";
    int scale = argc > 3 ? std::atoi(argv[3]) : 2;
    if (what == "glyphs") {
        resetDisplayModel();
        for (int code = 0; code < 256; ++code) {
            placeCursor(2 + code / 32 * 2, 8 + code % 32 * 2);
            writeText(std::string(1, char(code)));
        }
    } else {
        resetEditor();
        headlessKey("");
        runEditor();
    }
    static Frame frame;
    renderFrame(display, false, frame);
    if (scale < 1 || !writeFramePpm(frame, argv[1], scale)) {
        std::fprintf(stderr, "msnedit_frame_shot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
