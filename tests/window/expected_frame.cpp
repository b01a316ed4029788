// The frame the window should show, made without the window: the editor in
// the headless back end in the current directory, the mouse at a pixel, the
// model rendered and written as a PPM image at a scale.
//   msnedit_expected_frame OUTPUT.ppm SCALE MOUSE-X MOUSE-Y [MISSION]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/display.h"
#include "console/headless/headless.h"
#include "console/window/framebuffer.h"
#include "tests/harness.h"
#include "tests/window/frame_image.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: msnedit_expected_frame OUTPUT.ppm SCALE MOUSE-X MOUSE-Y [MISSION]\n");
        return 2;
    }
    resetEditor();
    headlessMouseAvailable(true);
    headlessMouseAtReset(0, std::atoi(argv[3]), std::atoi(argv[4]));
    runEditor(argc > 5 ? argv[5] : "");
    static Frame frame;
    renderFrame(display, false, frame);
    int scale = std::atoi(argv[2]);
    if (scale < 1 || !writeFramePpm(frame, argv[1], scale)) {
        std::fprintf(stderr, "msnedit_expected_frame: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
