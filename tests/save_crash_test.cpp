// Saves killed and faulted from outside, at their real system calls (strace
// injects the signal or the error): whenever the process dies, the file
// holds its old content or its new one, byte for byte, or else a copy of
// the old content is on disk under a name that tells whose it is; a failure
// that strace injects is reported as the data warrants.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/files.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

bool haveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// The helper's environment: its state folder in the scratch directory, and
// no leak check, which does not work under a tracer.
const std::string helperEnvironment =
    "XDG_STATE_HOME=\"$PWD/state\" ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";

std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Old and new take several write pieces each, and the new is shorter: an
// in-place save overwrites, then truncates.
const std::string& oldBytes() {
    static const std::string bytes = randomBytes(3'000'000, 1);
    return bytes;
}
const std::string& newBytes() {
    static const std::string bytes = randomBytes(2'500'000, 2);
    return bytes;
}

enum class Way { rename, inPlace };

// m.msn in the scratch directory, saved the way the row names: a second
// hard link rules out the rename.
void setUpFile(Way way) {
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path(), ignored);
    put("m.msn", oldBytes());
    put("new", newBytes());
    if (way == Way::inPlace) fs::create_hard_link("m.msn", "second.msn");
    fs::create_directories("state");
}

struct HelperRun {
    bool killed = false;
    int status = -1;
    std::string output;
};

// The helper saves new as m.msn under strace with the options given.
HelperRun runHelper(const std::string& straceOptions) {
    std::string command = helperEnvironment + "strace -f -qq -o /dev/null " + straceOptions + " " +
                          MSNEDIT_SAVE_HELPER + " m.msn new 2>/dev/null";
    HelperRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    int status = pclose(pipe);
    // strace ends itself with the signal that ended the traced process.
    run.killed = (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                 (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// How often the helper makes the call in a save that runs through: in all,
// and before the save opens the file.
struct Calls {
    int all = -1;
    int beforeTheSave = 0;
};

Calls callsOf(Way way, const std::string& call) {
    setUpFile(way);
    std::string command = helperEnvironment + "strace -f -qq -o trace.log -e trace=" + call + ",openat " +
                          MSNEDIT_SAVE_HELPER + " m.msn new >/dev/null 2>&1";
    Calls calls;
    if (std::system(command.c_str()) != 0) return calls;
    std::ifstream log("trace.log");
    calls.all = 0;
    bool saving = false;
    for (std::string line; std::getline(log, line);) {
        if (line.find("\"m.msn\", O_RDWR") != std::string::npos) saving = true;
        if (line.find(" " + call + "(") == std::string::npos) continue;
        ++calls.all;
        if (!saving) ++calls.beforeTheSave;
    }
    return calls;
}

// Copies of the old content that saves left: beside the file and in the
// state folder.
std::vector<std::string> copies() {
    std::vector<std::string> found;
    for (const char* folder : {".", "state/msnedit"}) {
        if (!fs::exists(folder)) continue;
        for (const auto& e : fs::directory_iterator(folder)) {
            std::string name = e.path().filename().string();
            if (name.rfind(".msnedit-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".old")
                found.push_back(e.path().string());
        }
    }
    return found;
}

std::vector<std::string> temporaryFiles() {
    std::vector<std::string> found;
    for (const char* folder : {".", "state/msnedit"}) {
        if (!fs::exists(folder)) continue;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".tmp") found.push_back(e.path().string());
    }
    return found;
}

// Every file of the layer's own, whatever its kind, beside the file and in
// the state folder.
std::vector<std::string> layerFiles() {
    std::vector<std::string> found;
    for (const char* folder : {".", "state/msnedit"}) {
        if (!fs::exists(folder)) continue;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(".msnedit-", 0) == 0) found.push_back(e.path().string());
    }
    return found;
}

struct CrashRow {
    Way way;
    const char* call;
};

void PrintTo(const CrashRow& row, std::ostream* out) { *out << row.call; }

std::string rowName(const testing::TestParamInfo<CrashRow>& info) {
    return std::string(info.param.way == Way::rename ? "Rename_" : "InPlace_") + info.param.call;
}

class SaveCrash : public testing::TestWithParam<CrashRow> {};

}  // namespace

// Killed at the Nth call, for every N of the calls that the save makes.
TEST_P(SaveCrash, KilledAtEveryCall) {
    if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
    ScratchDir dir;
    const CrashRow& row = GetParam();
    setenv("XDG_STATE_HOME", (dir.path() + "/state").c_str(), 1);
    Calls calls = callsOf(row.way, row.call);
    ASSERT_GT(calls.all - calls.beforeTheSave, 0) << "the save makes no such call";
    for (int n = calls.beforeTheSave + 1; n <= calls.all; ++n) {
        SCOPED_TRACE(std::string(row.call) + " number " + std::to_string(n));
        setUpFile(row.way);
        HelperRun run = runHelper(std::string("-e trace=") + row.call + " -e inject=" + row.call +
                                  ":signal=KILL:when=" + std::to_string(n));
        ASSERT_TRUE(run.killed) << "status " << run.status << ", output " << run.output;
        std::string now = contents("m.msn");
        if (row.way == Way::inPlace) {
            EXPECT_TRUE(contents("second.msn") == now) << "the links differ";
        }
        std::vector<std::string> left = copies();
        if (now == oldBytes() || now == newBytes()) {
            for (const std::string& copy : left) EXPECT_EQ(contents(copy), oldBytes()) << copy;
        } else {
            // Cut short in place: the old content is whole in its copy, and
            // the next start names it.
            EXPECT_EQ(row.way, Way::inPlace) << "a rename save left a mixed file";
            ASSERT_EQ(left.size(), 1u) << "the file is mixed and no copy holds the old content";
            EXPECT_EQ(contents(left[0]), oldBytes());
            // As readable as the file, to those who could read the file.
            struct stat file, copy;
            ASSERT_EQ(stat("m.msn", &file), 0);
            ASSERT_EQ(stat(left[0].c_str(), &copy), 0);
            EXPECT_EQ(copy.st_mode & 0777, file.st_mode & 0777);
            EXPECT_EQ(copy.st_gid, file.st_gid);
            EXPECT_EQ(previousContentCopies("m.msn"),
                      (std::vector<std::string>{fs::absolute(left[0]).lexically_normal().string()}));
        }
        // The next start's sweep removes what the killed save left, and
        // never a copy.
        removeStaleTemporaryFiles("m.msn");
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        EXPECT_EQ(copies(), left);
        // The next save and its sweep leave nothing of the layer's but the
        // copies that it names.
        ASSERT_EQ(saveTextFile("m.msn", newBytes()), "");
        removeStaleTemporaryFiles("m.msn");
        EXPECT_EQ(layerFiles(), left);
    }
    unsetenv("XDG_STATE_HOME");
}

INSTANTIATE_TEST_SUITE_P(Calls, SaveCrash,
                         testing::Values(CrashRow{Way::rename, "openat"}, CrashRow{Way::rename, "fcntl"},
                                         CrashRow{Way::rename, "pwrite64"}, CrashRow{Way::rename, "fchown"},
                                         CrashRow{Way::rename, "fchmod"}, CrashRow{Way::rename, "flistxattr"},
                                         CrashRow{Way::rename, "fsync"}, CrashRow{Way::rename, "renameat"},
                                         CrashRow{Way::rename, "close"}, CrashRow{Way::inPlace, "openat"},
                                         CrashRow{Way::inPlace, "fcntl"}, CrashRow{Way::inPlace, "pwrite64"},
                                         CrashRow{Way::inPlace, "fsync"}, CrashRow{Way::inPlace, "renameat2"},
                                         CrashRow{Way::inPlace, "ftruncate"}, CrashRow{Way::inPlace, "unlinkat"},
                                         CrashRow{Way::inPlace, "close"}),
                         rowName);

namespace {

struct FaultRow {
    const char* what;
    Way way;
    const char* inject;   // strace's -e inject= argument; {save}: the save's first such call
    const char* message;  // the helper's first line
    bool keepsNew;        // the file holds the new content, else the old
    bool copyKept;        // a copy of the old content is left, and named
};

class SaveFault : public testing::TestWithParam<FaultRow> {};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.inject; }

std::string faultName(const testing::TestParamInfo<FaultRow>& info) { return info.param.what; }

}  // namespace

TEST_P(SaveFault, ReportedAsTheDataWarrants) {
    if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
    ScratchDir dir;
    const FaultRow& row = GetParam();
    std::string inject = row.inject;
    if (size_t at = inject.find("{save}"); at != std::string::npos) {
        std::string call = inject.substr(0, inject.find(':'));
        inject.replace(at, 6, std::to_string(callsOf(row.way, call).beforeTheSave + 1));
    }
    setUpFile(row.way);
    HelperRun run = runHelper("-e inject=" + inject);
    ASSERT_FALSE(run.killed);
    std::string first = run.output.substr(0, run.output.find('\n'));
    EXPECT_EQ(first, row.message);
    EXPECT_TRUE(contents("m.msn") == (row.keepsNew ? newBytes() : oldBytes())) << "the file is mixed";
    std::vector<std::string> left = copies();
    if (row.copyKept) {
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(contents(left[0]), oldBytes());
        EXPECT_NE(run.output.find("kept "), std::string::npos) << run.output;
    } else {
        EXPECT_EQ(left, std::vector<std::string>{});
    }
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

// A close that fails after the sync loses nothing; a truncate that fails has
// the old bytes written back; a sync that fails for the file and for its
// restore leaves the copy, and names it. The write pieces: the copy's 3,
// then the file's.
INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFault,
    testing::Values(
        FaultRow{"RenameCloseEIO", Way::rename, "close:error=EIO:when={save}+", "saved", true, false},
        FaultRow{"InPlaceCloseEIO", Way::inPlace, "close:error=EIO:when={save}+", "saved", true, false},
        FaultRow{"InPlaceTruncateEIO", Way::inPlace, "ftruncate:error=EIO", "Input/output error", false, false},
        FaultRow{"InPlaceWriteFull", Way::inPlace, "pwrite64:error=ENOSPC:when=5", "Disk full", false, false},
        FaultRow{"RenameSyncEIO", Way::rename, "fsync:error=EIO", "Input/output error", false, false},
        FaultRow{"InPlaceSyncEIO", Way::inPlace, "fsync:error=EIO:when=3+", "Input/output error", false, true}),
    faultName);

// A killed save's copy whose name a later save would take (the process
// number came again): the later save takes the next name and the copy stays
// as it was.
TEST(SaveCopies, AnEarlierCopyUnderTheSameNameIsKept) {
    ScratchDir dir;
    setenv("XDG_STATE_HOME", (dir.path() + "/state").c_str(), 1);
    setUpFile(Way::inPlace);
    struct stat st;
    ASSERT_EQ(stat("m.msn", &st), 0);
    std::vector<std::string> planted;
    for (int serial = 0; serial < 8; ++serial) {
        planted.push_back("./.msnedit-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-" +
                          std::to_string(getpid()) + "-" + std::to_string(serial) + ".old");
        put(planted.back(), "older " + std::to_string(serial));
    }
    EXPECT_EQ(saveTextFile("m.msn", newBytes()), "");
    EXPECT_EQ(contents("m.msn"), newBytes());
    EXPECT_EQ(contents("second.msn"), newBytes());
    std::vector<std::string> left = copies();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, planted);
    for (int serial = 0; serial < 8; ++serial) EXPECT_EQ(contents(planted[serial]), "older " + std::to_string(serial));
    unsetenv("XDG_STATE_HOME");
}
