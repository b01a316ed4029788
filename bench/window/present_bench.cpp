// One frame through the window back end at twice the display's size: the
// model's picture, its colours, the texture upload, the scaled copy and the
// present. On SDL's offscreen driver and software renderer unless
// SDL_VIDEODRIVER and SDL_RENDER_DRIVER say otherwise.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "console/backend.h"
#include "console/display.h"
#include "console/window/window.h"

namespace {

bool open(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    resetDisplayModel();
    try {
        backendOpen();
    } catch (const ProgramEnd& end) {
        state.SkipWithError(end.message.c_str());
        return false;
    }
    SDL_SetWindowSize(windowHandle(), 2 * screenWidth, 2 * screenHeight);
    backendWaitEvent(KeyWait::pass, consoleNow());
    for (int row = 1; row <= screenRows; ++row) {
        placeCursor(row, 1);
        writeText(std::string(row < screenRows ? screenCols : screenCols - 1, static_cast<char>('A' + row)));
    }
    drawRectangle(12, 83, 136, 97, 9);
    backendPresent();
    return true;
}

void BM_PresentWholeFrame(benchmark::State& state) {
    if (!open(state)) return;
    for (auto _ : state) {
        display.rowChanged.fill(true);
        backendPresent();
    }
    backendClose();
}
BENCHMARK(BM_PresentWholeFrame)->Unit(benchmark::kMicrosecond);

// What a key usually changes: a bar moves by one row.
void BM_PresentOneMove(benchmark::State& state) {
    if (!open(state)) return;
    int y = 83;
    for (auto _ : state) {
        drawRectangle(12, y, 136, y + 14, 0);
        y = y == 83 ? 97 : 83;
        drawRectangle(12, y, 136, y + 14, 9);
        backendPresent();
    }
    backendClose();
}
BENCHMARK(BM_PresentOneMove)->Unit(benchmark::kMicrosecond);

}  // namespace
