// What a neighbour in a shared folder, or another program, can do to a save:
// plant links at the names a save takes, leave files that look like the
// editor's own, rewrite the file behind its back with the time put back,
// hold a read lock. And what the file layer promises in return: a new file
// never goes over one that exists, the crash path removes a whole path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/process_posix.h"
#include "core/editor_state.h"
#include "files/files.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace fs = std::filesystem;

namespace {

const std::string old = "name = Old\r\ntype = normal\r\nnum_levels = 0\r\n";
const std::string fresh = "name = New\r\ntype = normal\r\nnum_levels = 0\r\n";

std::vector<std::string> entries(const std::string& dir = ".") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// Until the clock that stamps files has passed the file's change time, so
// that what a row does next moves it.
void letTheClockPass(const std::string& path) {
    struct stat st = statOf(path);
    for (int waited = 0; waited < 1000; ++waited) {
        timespec now;
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        usleep(1000);
    }
    ADD_FAILURE() << "the clock never passed the file's change time";
}

// Rewrites the file in place, as cp -p or touch -r leave it: its times put
// back as they were.
void rewriteKeepingTimes(const std::string& path, const std::string& bytes) {
    struct stat st = statOf(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// ---- The changed-on-disk check ---------------------------------------------------

namespace {

struct ChangeRow {
    const char* name;
    std::string before;
    bool knownBySave;  // the identity from a save, else from a load
    std::function<void()> change;
    bool reported;
};

void PrintTo(const ChangeRow& row, std::ostream* out) { *out << row.name; }

class ChangedOnDisk : public testing::TestWithParam<ChangeRow> {};

}  // namespace

TEST_P(ChangedOnDisk, ReportedExactlyWhenTheBytesDiffer) {
    const ChangeRow& row = GetParam();
    ScratchDir dir;
    SaveRecord record;
    if (row.knownBySave) {
        ASSERT_EQ(saveTextFile("m.msn", row.before, record), "");
    } else {
        dir.write("m.msn", row.before);
        record.identity = loadedIdentity("m.msn");
    }
    letTheClockPass("m.msn");
    row.change();
    std::string message = saveTextFile("m.msn", fresh, record);
    if (row.reported) {
        EXPECT_EQ(message, fileChanged);
        EXPECT_NE(dir.read("m.msn"), fresh);
    } else {
        EXPECT_EQ(message, "");
        EXPECT_EQ(dir.read("m.msn"), fresh);
    }
}

const std::string theirs = "name = Xyz\r\ntype = normal\r\nnum_levels = 0\r\n";  // the same size as old
const std::string endedByCtrlZ = old + "\x1a" + "after the end";

INSTANTIATE_TEST_SUITE_P(
    Rows, ChangedOnDisk,
    testing::Values(
        ChangeRow{"SameSizeRewriteTimePutBack", old, false, [] { rewriteKeepingTimes("m.msn", theirs); }, true},
        ChangeRow{"SameSizeRewriteAfterASave", old, true, [] { rewriteKeepingTimes("m.msn", theirs); }, true},
        ChangeRow{"BytesAfterCtrlZRewritten", endedByCtrlZ, false,
                  [] { rewriteKeepingTimes("m.msn", old + "\x1a" + "after THE end"); }, true},
        ChangeRow{"ModeChangedOnly", old, false, [] { chmod("m.msn", 0600); }, false},
        ChangeRow{"ModeChangedAfterASave", old, true, [] { chmod("m.msn", 0600); }, false},
        ChangeRow{"NewLinkOnly", old, false, [] { ASSERT_EQ(link("m.msn", "second.msn"), 0); }, false},
        ChangeRow{"ModeChangedOfAFileEndedByCtrlZ", endedByCtrlZ, false, [] { chmod("m.msn", 0600); }, false},
        ChangeRow{"SameBytesRewrittenTimePutBack", old, false, [] { rewriteKeepingTimes("m.msn", old); }, false}),
    [](const testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.name); });

// ---- Names a neighbour could plant -------------------------------------------------

// Links planted at the names a save of this process would take by its number
// (100 temporary names, and the copy's names for an in-place save): the save
// takes others and succeeds, and the links stay as they were. Saved by the
// helper, which starts afresh in the planting process.
TEST(PlantedLinks, CostNoSave) {
    ScratchDir dir;
    fs::create_directories("state");
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by rename");
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        dir.write("m.msn", old);
        dir.write("new", fresh);
        if (inPlace) fs::create_hard_link("m.msn", "second.msn");
        struct stat st = statOf("m.msn");
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t child = fork();
        if (child == 0) {
            std::string pid = std::to_string(getpid());
            for (int n = 0; n < 100; ++n) {
                std::string serial = std::to_string(n);
                if (symlink("/nonexistent", (".msnedit-" + pid + "-" + serial + ".tmp").c_str()) != 0) _exit(3);
                std::string copy = ".msnedit-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-" +
                                   pid + "-" + serial + ".old";
                if (symlink("/nonexistent", copy.c_str()) != 0) _exit(3);
            }
            dup2(out[1], 1);
            setenv("XDG_STATE_HOME", (dir.path() + "/state").c_str(), 1);
            execl(MSNEDIT_SAVE_HELPER, MSNEDIT_SAVE_HELPER, "m.msn", "new", static_cast<char*>(nullptr));
            _exit(4);
        }
        close(out[1]);
        char buffer[256];
        ssize_t got = read(out[0], buffer, sizeof buffer);
        close(out[0]);
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "saved\n");
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        EXPECT_EQ(dir.read("m.msn"), fresh);
        int links = 0;
        for (const auto& e : fs::directory_iterator(".")) links += fs::is_symlink(e.symlink_status());
        EXPECT_EQ(links, 200);
    }
}

// Only names of the form the editor makes, of the sweeping user's own, are
// swept; a user's file that merely looks like one stays.
TEST(Sweep, OnlyTheEditorsOwnNames) {
    ScratchDir dir;
    setenv("XDG_STATE_HOME", (dir.path() + "/state").c_str(), 1);
    const std::vector<std::string> swept = {".msnedit-0123456789abcdef.tmp", ".msnedit-12-3.tmp"};
    const std::vector<std::string> kept = {".msnedit-my notes.tmp",
                                           ".msnedit-0123456789ABCDEF.tmp",
                                           ".msnedit-0123456789abcde.tmp",
                                           ".msnedit-12-.tmp",
                                           ".msnedit--3.tmp",
                                           ".msnedit-x.tmp",
                                           ".msnedit-fedcba9876543210.tmp"};
    dir.write("m.msn", old);
    for (const std::string& name : swept) dir.write(name, "x");
    for (const std::string& name : kept) dir.write(name, "mine");
    // The last of them, of the editor's form, belongs to another user.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(kept.back().c_str(), 12345, 12345), 0);
    }
    removeStaleTemporaryFiles("m.msn");
    std::vector<std::string> expected = kept;
    if (geteuid() != 0) expected.pop_back();
    expected.push_back("m.msn");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    unsetenv("XDG_STATE_HOME");
}

// ---- New files -----------------------------------------------------------------------

// writeNewFile never writes over what stands under the name, whatever it
// is, and never follows a link there.
TEST(NewFile, NeverOverAnythingThatExists) {
    ScratchDir dir;
    dir.write("file", "kept");
    dir.write("target", "kept too");
    fs::create_symlink("target", "link");
    fs::create_symlink("missing", "dangling");
    fs::create_directory("folder");
    for (const char* name : {"file", "link", "dangling", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isFileExistsError(writeNewFile(name, "new bytes")));
    }
    EXPECT_EQ(dir.read("file"), "kept");
    EXPECT_EQ(dir.read("target"), "kept too");
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_TRUE(fs::is_symlink("dangling"));
    EXPECT_FALSE(fs::exists("missing"));
    EXPECT_FALSE(writeNewFile("made", "new bytes"));
    EXPECT_EQ(dir.read("made"), "new bytes");
}

// A new file's name is on disk once writeNewFile returns: its folder is
// synced after the file. Seen by strace in the helper.
TEST(NewFile, ItsFolderIsSynced) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    ScratchDir dir;
    dir.write("bytes", fresh);
    std::string command = std::string(
                              "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -qq -o trace.log "
                              "-e trace=openat,fsync,close ") +
                          MSNEDIT_SAVE_HELPER + " new made.msn bytes >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.read("made.msn"), fresh);
    // openat(AT_FDCWD, ".", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = N, then fsync(N).
    std::ifstream log("trace.log");
    bool fileSynced = false, folderSynced = false;
    std::string made, folder;
    for (std::string line; std::getline(log, line);) {
        std::string result = line.substr(line.rfind("= ") + 2);
        if (line.find("\"made.msn\"") != std::string::npos) made = result;
        if (line.find("\".\"") != std::string::npos && line.find("O_DIRECTORY") != std::string::npos) folder = result;
        if (!made.empty() && line.rfind("fsync(" + made + ")", 0) == 0) fileSynced = true;
        if (fileSynced && !folder.empty() && line.rfind("fsync(" + folder + ")", 0) == 0) folderSynced = true;
    }
    EXPECT_TRUE(fileSynced);
    EXPECT_TRUE(folderSynced) << "the folder was not synced after the file";
}

// ---- Another program's read lock -------------------------------------------------------

// A program that holds a read lock on the mission keeps F2 out, and is
// named; F3 under another name still saves, and F2 saves once the lock goes.
TEST(ReadLock, NamesItsHolderAndF3StillSaves) {
    ScratchDir dir;
    dir.write("m.msn", old);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t reader = fork();
    if (reader == 0) {
        prctl(PR_SET_NAME, "reader\x1b[2J");
        int fd = open("m.msn", O_RDONLY);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        char byte = fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        ssize_t ignored = read(release[0], &byte, 1);
        (void)ignored;
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');
    const std::string expected = "File is in use by reader[2J (process " + std::to_string(reader) + ")";
    std::string shown;
    resetEditor();
    headlessOnRead([&](KeyWait) {
        if (screenText(1, 1, 16) == "File is in use b") shown = screenText(1, 1, static_cast<int>(expected.size()));
    });
    headlessKey("T");
    headlessKey(keys::f2);
    headlessKey("x");  // the report's key
    headlessKey(keys::f3);
    headlessKeys("other\r");
    EXPECT_EQ(runEditor("m"), scriptEnded);
    headlessOnRead(nullptr);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dir.read("m.msn"), old);
    EXPECT_NE(dir.read("other.msn").find("type = anarchy"), std::string::npos);
    EXPECT_EQ(editor.missionFileBase, "other");
    char byte = 'x';
    ASSERT_EQ(write(release[1], &byte, 1), 1);
    waitpid(reader, nullptr, 0);
    close(release[1]);
    close(ready[0]);
    EXPECT_EQ(saveTextFile("m.msn", fresh), "");
}

// ---- The crash path's file ---------------------------------------------------------

// A crash at any moment of setting the path removes one whole path of those
// set, never a mix of two. Timer signals land at random moments of a run of
// settings; each crash (a child that faults there) names what it removed.
TEST(CrashRemoval, AlwaysAWholePath) {
    ScratchDir dir;
    const std::string a = dir.path() + "/" + std::string(200, 'a');
    const std::string b = dir.path() + "/" + std::string(60, 'b');
    for (int round = 0; round < 40; ++round) {
        std::ofstream(a) << "a";
        std::ofstream(b) << "b";
        pid_t child = fork();
        if (child == 0) {
            // A sanitizer's report of the crash, which then ends with its own signal, is no matter here.
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            processStart();
            struct sigaction crash {};
            crash.sa_handler = [](int) { raise(SIGSEGV); };
            sigaction(SIGALRM, &crash, nullptr);
            // Set before the timer runs: a loaded machine can hold the child
            // back past the whole interval before its loop begins.
            setCrashRemoval(a.c_str());
            itimerval timer{{0, 0}, {0, 200 + 37 * round}};
            setitimer(ITIMER_REAL, &timer, nullptr);
            for (;;) {
                setCrashRemoval(a.c_str());
                setCrashRemoval(b.c_str());
            }
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child did not crash";
        int gone = !fs::exists(a) + !fs::exists(b);
        EXPECT_EQ(gone, 1) << "round " << round;
        EXPECT_EQ(entries(dir.path()).size(), 2u - gone) << "something else was made or removed";
    }
}
