// Under a memory limit: a mission line larger than the memory left is
// reported as "Out of memory" (at start-up, then the program ends; while
// editing, editing goes on), and a line that fits once is read, as a line
// costs its size once. Each case runs in a child under its own limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/editor_state.h"
#include "tests/harness.h"
#include "tests/keys.h"

#if defined(__SANITIZE_ADDRESS__)
#define MSNEDIT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MSNEDIT_ASAN 1
#endif
#endif

namespace {

constexpr long megabyte = 1024 * 1024;

// A level line of the given size, written in pieces.
void writeLevelFile(const std::string& name, long bytes) {
    std::ofstream out(name, std::ios::binary);
    out << "name = Big\r\nnum_levels = 1\r\n";
    std::string piece(megabyte, 'x');
    for (long left = bytes; left > 0; left -= megabyte) out.write(piece.data(), std::min(left, megabyte));
    out << ".rdl\r\n";
}

// The address space in use now, in bytes.
long addressSpace() {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * sysconf(_SC_PAGESIZE);
}

// Limits the child's address space to what it uses now and the headroom.
bool limitMemory(long headroom) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(addressSpace() + headroom);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace

TEST(MemoryLimit, ALineLargerThanTheMemoryLeft) {
#ifdef MSNEDIT_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
    ScratchDir dir;
    writeLevelFile("big.msn", 96 * megabyte);
    writeLevelFile("fits.msn", 40 * megabyte);
    dir.write("small.msn", "name = Small\r\nnum_levels = 1\r\nalpha.rdl\r\n");

    // At start-up: the report, a key, status 1.
    EXPECT_EXIT(
        {
            resetEditor();
            headlessKey("x");
            if (!limitMemory(64 * megabyte)) _exit(99);
            int status = runEditor("big");
            bool shown =
                screenText(1, 1, 13) == "Out of memory" && screenText(2, 1, 31) == "Hit any key to return to system";
            _exit(shown ? status : 98);
        },
        testing::ExitedWithCode(1), "");

    // While editing: F1 of the large file is reported and editing goes on;
    // then the file that fits once (not twice) loads.
    EXPECT_EXIT(
        {
            resetEditor();
            bool shown = false;
            headlessOnRead([&](KeyWait) {
                if (screenText(1, 1, 13) == "Out of memory" && screenText(2, 1, 23) == "Hit any key to continue")
                    shown = true;
            });
            headlessKey(keys::f1);
            headlessKeys("big\r");
            headlessKey("x");
            headlessKey(keys::f1);
            headlessKeys("fits\r");
            headlessKey("q");
            if (!limitMemory(64 * megabyte)) _exit(99);
            int status = runEditor("small");
            bool loaded =
                editor.missionName == "Big" && editor.missionLevels[0].size() == 40 * megabyte && editor.numLevels == 1;
            _exit(status == 0 && shown && loaded ? 0 : 97);
        },
        testing::ExitedWithCode(0), "");
}
