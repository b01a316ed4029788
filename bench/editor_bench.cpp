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

// The worst changes for the history: Insert at the top of a full mission
// (256 levels and 256 secret levels of 12 characters), which turns the
// whole list round by one; then all of them undone. Per pass, and the bytes
// the history holds per step.
void BM_ChangesOfAFullMissionAndUndo(benchmark::State& state) {
    ScratchDir dir;
    std::string file = "name = Full\r\nnum_levels = 256\r\n";
    for (int i = 0; i < 256; ++i) file += "level" + std::to_string(1000000 + i) + ".rdl\r\n";
    file += "num_secrets = 256\r\n";
    for (int i = 0; i < 256; ++i) file += "secret" + std::to_string(100000 + i) + ".rdl,1\r\n";
    dir.write("full.msn", file);
    constexpr int changes = 10000;
    double bytesPerStep = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetEditor();
        headlessKey(keys::tab);
        for (int i = 0; i < changes; ++i) headlessKey(keys::insert);
        for (int i = 0; i < changes; ++i) headlessKey("\x1f");
        // The history at its longest: before the first undo.
        headlessOnRead([&](KeyWait) {
            if (editor.history.undo.size() != changes) return;
            size_t bytes = 0;
            for (const MissionStep& step : editor.history.undo) bytes += sizeof step + step.inserted.capacity();
            bytesPerStep = static_cast<double>(bytes) / changes;
        });
        state.ResumeTiming();
        runEditor("full");
    }
    state.SetItemsProcessed(state.iterations() * 2 * changes);
    state.counters["history_bytes_per_step"] = bytesPerStep;
}
BENCHMARK(BM_ChangesOfAFullMissionAndUndo)->Unit(benchmark::kMillisecond);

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
