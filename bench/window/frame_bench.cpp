// How long the window's picture of the display model takes to make.
#include <benchmark/benchmark.h>

#include "console/display.h"
#include "console/window/framebuffer.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

// The start screen: three bars, so three rows take the painted-pixel path.
void BM_RenderStartScreen(benchmark::State& state) {
    ScratchDir dir;
    resetEditor();
    runEditor();
    static Frame frame;
    for (auto _ : state) {
        renderFrame(display, true, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_RenderStartScreen)->Unit(benchmark::kMicrosecond);

// The worst case: every row holds painted pixels.
void BM_RenderAllRowsPainted(benchmark::State& state) {
    resetDisplayModel();
    for (int row = 1; row <= screenRows; ++row) {
        placeCursor(row, 1);
        writeText(std::string(row < screenRows ? screenCols : screenCols - 1, '\xDB'));
        drawRectangle(0, (row - 1) * cellHeight, screenWidth - 1, row * cellHeight - 1, row % 16);
    }
    static Frame frame;
    for (auto _ : state) {
        renderFrame(display, true, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_RenderAllRowsPainted)->Unit(benchmark::kMicrosecond);

}  // namespace
