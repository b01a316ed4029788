// What a pass, a full redraw and start-up cost, in the headless back end
// (the terminal's own cost is measured by bench/terminal_bench.sh).
#include <benchmark/benchmark.h>

#include <string>

#include "core/editor_state.h"
#include "screen/screen.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

// Passes with a key each: the bar moves, the pane scrolls at its ends.
void BM_PassWithArrowKey(benchmark::State& state) {
    ScratchDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        resetEditor();
        for (int i = 0; i < 1000; ++i) headlessKey(i % 300 < 150 ? keys::down : keys::up);
        state.ResumeTiming();
        runEditor();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PassWithArrowKey)->Unit(benchmark::kMillisecond);

void BM_RedrawScreen(benchmark::State& state) {
    ScratchDir dir;
    resetEditor();
    runEditor();
    for (auto _ : state) redrawScreen();
}
BENCHMARK(BM_RedrawScreen)->Unit(benchmark::kMicrosecond);

// Start-up to the first full screen, with this many .rdl files in the directory.
void BM_Startup(benchmark::State& state) {
    ScratchDir dir;
    for (int i = 0; i < state.range(0); ++i) dir.write("level" + std::to_string(100000 + i) + ".rdl", "");
    for (auto _ : state) {
        resetEditor();
        runEditor();
        benchmark::DoNotOptimize(editor.catalog[0]);
    }
}
BENCHMARK(BM_Startup)->Arg(0)->Arg(226)->Arg(10000)->Unit(benchmark::kMillisecond);

// A title of a megabyte, as a hostile file can give: the redraw writes it
// all, scrolling the screen once per row it fills.
void BM_RedrawWithHugeTitle(benchmark::State& state) {
    ScratchDir dir;
    resetEditor();
    runEditor();
    editor.missionName.assign(1 << 20, 'x');
    for (auto _ : state) redrawScreen();
}
BENCHMARK(BM_RedrawWithHugeTitle)->Unit(benchmark::kMillisecond);

}  // namespace
