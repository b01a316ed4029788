// msnedit --check over a folder of 1,000 missions of 256 levels each, whose
// level files are all there, beside the reading alone of the same files:
// the check should cost little more than the reading.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/check.h"
#include "files/files.h"
#include "mission/mission.h"
#include "tests/harness.h"

namespace {

constexpr int missions = 1000;
constexpr int levels = 256;

// The folder, made once for every benchmark of the run.
const ScratchDir& pack() {
    static ScratchDir* dir = [] {
        auto* made = new ScratchDir;
        // (Names appended piece by piece: GCC's -O3 sees an overlap in "lev" + ...)
        for (int i = 0; i < levels; ++i) made->write(std::string("lev").append(std::to_string(10000 + i)) + ".rdl", "");
        for (int m = 0; m < missions; ++m) {
            std::string bytes =
                std::string("name = Mission ").append(std::to_string(m)) + "\r\ntype = normal\r\nnum_levels = 256\r\n";
            for (int i = 0; i < levels; ++i)
                bytes.append("lev").append(std::to_string(10000 + (i + m) % levels)).append(".rdl\r\n");
            bytes += "num_secrets = 1\r\nLevelS1.rdl,3\r\n;This MSN file was created\r\n";
            made->write(std::string("m").append(std::to_string(1000 + m)) + ".msn", bytes);
        }
        return made;
    }();
    return *dir;
}

void BM_CheckFolder(benchmark::State& state) {
    pack();
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        int status = checkMissions({"."}, true, out);
        if (status != 0) state.SkipWithError("the missions were not clean");
    }
    std::fclose(out);
    state.SetItemsProcessed(state.iterations() * missions);
}
BENCHMARK(BM_CheckFolder)->Unit(benchmark::kMillisecond);

// The same files listed and read by the editor's reader, nothing more.
void BM_ReadFolderOnly(benchmark::State& state) {
    pack();
    for (auto _ : state) {
        std::vector<std::string> names;
        for (std::string name = findFirstFile("*.msn"); !name.empty(); name = findNextFile()) names.push_back(name);
        for (const std::string& name : names) {
            Mission mission;
            TextInput file;
            if (openTextFile(file, name).empty()) readMission(file, mission);
            closeTextFile(file);
            benchmark::DoNotOptimize(mission.levels[255]);
        }
    }
    state.SetItemsProcessed(state.iterations() * missions);
}
BENCHMARK(BM_ReadFolderOnly)->Unit(benchmark::kMillisecond);

}  // namespace
