// Loading and saving missions: a full one, and the reader on large files.
// Each load and save includes its closing redraw; each save its fsync.
// Peak memory is the process's: run one benchmark at a time
// (--benchmark_filter) to read its peak_rss_MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/editor_state.h"
#include "mission/mission.h"
#include "tests/harness.h"

namespace {

void freshMission(const std::string& base) {
    resetEditor();
    editor.listCapacity = listSize - 1;
    editor.versionSuffix = defaultVersion;
    editor.missionName = defaultTitle;
    editor.missionType = defaultType;
    editor.missionFileBase = base;
}

void fullMission() {
    freshMission("full");
    for (int i = 0; i < listSize; ++i) {
        editor.missionLevels[i] = "level" + std::to_string(1000 + i);
        editor.secretLevels[i] = "secret" + std::to_string(1000 + i);
        editor.secretFrom[i] = static_cast<int16_t>(i);
    }
    editor.numLevels = editor.numSecrets = listSize;
}

void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_SaveFullMission(benchmark::State& state) {
    ScratchDir dir;
    for (auto _ : state) {
        fullMission();
        saveMission();
    }
}
BENCHMARK(BM_SaveFullMission)->Unit(benchmark::kMicrosecond);

// The same file with a second link: saved in place, after a copy of its old
// bytes is on disk (two more fsyncs, and the copy's rename and removal).
void BM_SaveFullMissionInPlace(benchmark::State& state) {
    ScratchDir dir;
    fullMission();
    saveMission();
    std::filesystem::create_hard_link("full.msn", "second.msn");
    for (auto _ : state) {
        fullMission();
        saveMission();
    }
}
BENCHMARK(BM_SaveFullMissionInPlace)->Unit(benchmark::kMicrosecond);

void BM_LoadFullMission(benchmark::State& state) {
    ScratchDir dir;
    fullMission();
    saveMission();
    for (auto _ : state) {
        freshMission("full");
        loadMission();
        benchmark::DoNotOptimize(editor.secretLevels[255]);
    }
}
BENCHMARK(BM_LoadFullMission)->Unit(benchmark::kMicrosecond);

// One line of the given size: a level name, kept whole in its slot. (Its
// pane shows 12 characters of it; a title that long would measure the
// redraw instead, which writes the whole title.)
void BM_ReadOneHugeLine(benchmark::State& state) {
    ScratchDir dir;
    {
        // Written in pieces, so that the peak is the reader's own.
        std::ofstream out("huge.msn", std::ios::binary);
        out << "num_levels = 1\r\n";
        std::string piece(1 << 20, 'x');
        for (int64_t left = state.range(0); left > 0; left -= static_cast<int64_t>(piece.size()))
            out.write(piece.data(), std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
        out << ".rdl\r\n";
    }
    for (auto _ : state) {
        freshMission("huge");
        loadMission();
        benchmark::DoNotOptimize(editor.missionLevels[0].size());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}
BENCHMARK(BM_ReadOneHugeLine)->Arg(1 << 20)->Arg(10 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond);

// A count that announces every line, and that many level lines: the first
// 256 fill the slots, the rest are read and dropped.
void BM_ReadShortLines(benchmark::State& state) {
    ScratchDir dir;
    std::string bytes = "num_levels = 32767\r\n";
    for (int i = 0; i < state.range(0); ++i) bytes += "level" + std::to_string(100000 + i) + ".rdl\r\n";
    dir.write("lines.msn", bytes);
    for (auto _ : state) {
        freshMission("lines");
        loadMission();
        benchmark::DoNotOptimize(editor.missionLevels[255]);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
}
BENCHMARK(BM_ReadShortLines)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
