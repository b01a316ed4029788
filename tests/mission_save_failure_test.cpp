// A save that cannot be done is reported and editing goes on: the mission in
// memory is as it was before the save, the previous file exactly as it was,
// and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "console/console.h"
#include "core/editor_state.h"
#include "files/files.h"
#include "mission/mission.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace fs = std::filesystem;

namespace {

const std::string previous = "name = Previous\r\ntype = normal\r\nnum_levels = 0\r\n";

void missionToSave(const std::string& base) {
    resetEditor();
    editor.listCapacity = listSize - 1;
    editor.versionSuffix = " v1.1";
    editor.missionName = "New";
    editor.missionType = "normal";
    editor.missionFileBase = base;
    for (int i = 0; i < listSize; ++i) editor.missionLevels[i] = "a rather long level name " + std::to_string(i);
    editor.numLevels = listSize;
}

// The same, the file that the load left still known.
void missionKeepingTheFile(const std::string& base) {
    FileIdentity file = editor.missionFile;
    std::string fileFor = editor.missionFileFor;
    missionToSave(base);
    editor.missionFile = file;
    editor.missionFileFor = fileFor;
}

// Link i of a chain: l1.msn names l2.msn, and so on.
[[maybe_unused]] std::string chainLink(int i) {
    std::string name = "l";
    name.append(std::to_string(i)).append(".msn");
    return name;
}

// Every file below the directory with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir = ".") {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_directory()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().lexically_relative(dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

struct Outcome {
    bool failed = false;
    std::string message;
    bool unchanged = false;  // the mission in memory as before the save
};

Outcome saveExpectingFailure() {
    EditorState before = editor;
    Outcome outcome;
    try {
        saveMission();
    } catch (const Failure& failure) {
        outcome = {true, failure.message};
    }
    outcome.unchanged = editor.missionFileBase == before.missionFileBase && editor.numLevels == before.numLevels &&
                        editor.missionLevels == before.missionLevels && editor.numSecrets == before.numSecrets &&
                        editor.secretLevels == before.secretLevels && editor.secretFrom == before.secretFrom;
    return outcome;
}

void expectReported(const Outcome& outcome, const std::string& message) {
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.message, message);
    EXPECT_TRUE(outcome.unchanged);
}

#ifndef _WIN32  // mounts
// A small tmpfs of our own at path, for as long as the value lives.
struct ScratchMount {
    std::string path;
    bool mounted = false;
    ScratchMount(const std::string& where, const char* options) : path(where) {
        fs::create_directories(path);
        mounted = geteuid() == 0 && mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
    }
    ~ScratchMount() {
        if (mounted) umount2(path.c_str(), MNT_DETACH);
    }
    bool makeReadOnly() const { return mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
};
#endif

}  // namespace

TEST(SaveFailure, Table) {
    struct Case {
        const char* what;
        std::function<void(const ScratchDir&)> setUp;
        std::string base;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing directory", [](const ScratchDir&) {}, "nodir/m", "Path not found"},
        {"a file where a directory should be", [](const ScratchDir&) {}, "m.msn/x", "Path not found"},
        {"target is a directory", [](const ScratchDir&) { fs::create_directories("Dir.msn"); }, "DIR",
         "Permission denied"},
        // Read-only as DOS has it: refused for everyone, root included.
        {"read-only file", [](const ScratchDir&) { chmod("m.msn", 0444); }, "M", "Permission denied"},
        {"name too long", [](const ScratchDir&) {}, std::string(300, 'x'), "Bad file name"},
        {"directory name too long", [](const ScratchDir&) {}, std::string(300, 'x') + "/m", "Bad file name"},
        {"NUL in the name", [](const ScratchDir&) {}, std::string("m\0x", 3), "Bad file name"},
        {"no name at all", [](const ScratchDir&) {}, ".msn", "Bad file name"},
        {"a directory and no name", [](const ScratchDir&) { fs::create_directories("sub"); }, "sub/", "Bad file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("m.msn", previous);
        c.setUp(dir);
        auto before = snapshot();
        missionToSave(c.base);
        expectReported(saveExpectingFailure(), c.message);
        EXPECT_EQ(snapshot(), before);
    }
}

// The report on rows 1 and 2, a key, the editor's screen again, and the
// mission as it was: a save under a good name then writes every level, and
// Q ends with status 0.
TEST(SaveFailure, ReturnsToTheEditor) {
    ScratchDir dir;
    dir.write("alpha.rdl", "");
    resetEditor();
    headlessKey(keys::tab);     // the mission pane
    headlessKey(keys::enter);   // slot 1: alpha
    headlessKey(keys::insert);  // an empty slot before it, counted
    bool shown = false;
    headlessOnRead([&](KeyWait) {
        if (screenText(1, 1, 14) == "Path not found" && screenText(2, 1, 23) == "Hit any key to continue") shown = true;
    });
    headlessKey(keys::f3);
    headlessKeys("nodir/m\r");
    headlessKey("x");  // the key that the report waits for
    headlessKey("");
    headlessKey(keys::f3);
    headlessKeys("good\r");
    headlessKey("q");
    EXPECT_EQ(runEditor("start"), 0);
    headlessOnRead(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(editor.missionFileBase, "good");
    EXPECT_EQ(screenText(2, 1, 19).find("File:  good") != std::string::npos, true);
    EXPECT_NE(dir.read("good.msn").find("num_levels = 1\r\nalpha.rdl\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists("nodir"));
}

// A failed F2 or F3 leaves the name, the lists and the counts as they were:
// the compaction is the save's, and the save did not happen.
TEST(SaveFailure, KeepsTheMissionAsItWas) {
    ScratchDir dir;
    resetEditor();
    headlessKey(keys::tab);
    headlessKey(keys::insert);  // slot 1 empty but counted
    headlessKey(keys::f3);
    headlessKeys("nodir/m.txt\r");
    headlessKey("x");
    EXPECT_EQ(runEditor("Keep.txt"), scriptEnded);
    EXPECT_EQ(editor.missionFileBase, "KEEP");
    EXPECT_EQ(editor.numLevels, 1);
    EXPECT_EQ(screenText(2, 1, 19).find("KEEP") != std::string::npos, true);
    EXPECT_TRUE(fs::is_empty("."));

    resetEditor();
    headlessKey(keys::tab);
    headlessKey(keys::insert);
    headlessKey(keys::f2);
    headlessKey("x");
    EXPECT_EQ(runEditor("nodir/m.txt"), scriptEnded);
    EXPECT_EQ(editor.missionFileBase, "NODIR/M");  // stripped by the load, not the save
    EXPECT_EQ(editor.numLevels, 1);
}

#ifndef _WIN32  // mounts, users and modes
TEST(SaveFailure, ReadOnlyFileSystem) {
    ScratchDir dir;
    ScratchMount ro(dir.path() + "/ro", "size=64k");
    if (!ro.mounted) GTEST_SKIP() << "needs root to mount a tmpfs";
    dir.write("ro/m.msn", previous);
    ASSERT_TRUE(ro.makeReadOnly());
    for (const char* base : {"ro/M", "ro/new"}) {
        SCOPED_TRACE(base);
        missionToSave(base);
        expectReported(saveExpectingFailure(), "Permission denied");
        EXPECT_EQ(snapshot("ro"), (std::map<std::string, std::string>{{"m.msn", previous}}));
    }
}

TEST(SaveFailure, FullDisk) {
    ScratchDir dir;
    ScratchMount small(dir.path() + "/full", "size=16k");
    if (!small.mounted) GTEST_SKIP() << "needs root to mount a tmpfs";
    dir.write("full/m.msn", previous);
    {
        std::ofstream filler("full/filler", std::ios::binary);
        std::string block(4096, 'f');
        for (int i = 0; i < 16 && filler; ++i) filler.write(block.data(), block.size());
    }
    auto before = snapshot("full");
    missionToSave("full/m");
    expectReported(saveExpectingFailure(), "Disk full");
    EXPECT_EQ(snapshot("full"), before);
}

// As an ordinary user: a file this user may not write must not be replaced
// by a rename that the writable directory would allow, and a directory this
// user may not write takes no new file.
TEST(SaveFailure, AnOrdinaryUsersPermissions) {
    ScratchDir dir;
    fs::create_directories("open");
    fs::create_directories("closed");
    dir.write("open/theirs.msn", previous);
    chmod("open/theirs.msn", 0644);
    chmod("open", 0777);
    chmod("closed", 0555);
    chmod(dir.path().c_str(), 0755);
    for (const char* base : {"open/theirs", "closed/mine"}) {
        SCOPED_TRACE(base);
        auto before = snapshot();
        EXPECT_EXIT(
            {
                // Root becomes nobody; anyone else takes the write bits away.
                bool ready = getuid() == 0 ? setuid(65534) == 0 : chmod("open/theirs.msn", 0444) == 0;
                if (!ready) _exit(99);
                missionToSave(base);
                Outcome outcome = saveExpectingFailure();
                bool reported = outcome.failed && outcome.message == "Permission denied" && outcome.unchanged;
                _exit(reported && snapshot() == before ? 1 : 2);
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(snapshot(), before);
    }
}
#endif

// Another program's change since the load (or the last save) is reported by
// F2 before anything is overwritten; a second F2 saves over it, and a save
// under another name is no such save. A file made where none was counts.
TEST(SaveFailure, AFileChangedOnDiskIsReportedThenSavedOver) {
    ScratchDir dir;
    dir.write("m.msn", previous);
    missionToSave("m");
    loadMission();
    missionKeepingTheFile("m");
    const std::string theirs = "name = Theirs\r\ntype = normal\r\nnum_levels = 0\r\n";
    dir.write("m.msn", theirs);
    expectReported(saveExpectingFailure(), fileChanged);
    EXPECT_TRUE(dir.read("m.msn") == theirs);
    saveMission();
    EXPECT_NE(dir.read("m.msn").find("name = New"), std::string::npos);
    // Saved by the editor itself: no report.
    saveMission();
    dir.write("m.msn", theirs + "more");
    editor.missionFileBase = "elsewhere";
    saveMission();
    EXPECT_EQ(dir.read("m.msn"), theirs + "more");
    EXPECT_NE(dir.read("elsewhere.msn").find("name = New"), std::string::npos);

    missionToSave("made");
    loadMission();  // no such file: an empty mission
    missionKeepingTheFile("made");
    dir.write("made.msn", theirs);
    expectReported(saveExpectingFailure(), fileChanged);
    EXPECT_TRUE(dir.read("made.msn") == theirs);

    // A start that loads nothing (None) knows the file as it stands too.
    resetEditor();
    bool made = false;
    bool reported = false;
    headlessOnRead([&](KeyWait) {
        if (!made) dir.write("None.msn", theirs);
        made = true;
        reported = reported || screenText(1, 1, 40) == fileChanged;
    });
    headlessKey("");
    headlessKey(keys::f2);
    headlessKey("x");
    EXPECT_EQ(runEditor(""), scriptEnded);
    headlessOnRead(nullptr);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(dir.read("None.msn") == theirs);
}

#ifndef _WIN32  // symbolic links, the POSIX layer's copies
// A name that the kernel will not open (a chain of 41 links) is a failure
// with the kernel's message, never an empty mission that a save would
// write through the chain.
TEST(SaveFailure, ALinkChainTooLongIsReportedAtTheStart) {
    ScratchDir dir;
    dir.write("real.msn", previous);
    for (int i = 1; i <= 41; ++i) fs::create_symlink(i == 41 ? "real.msn" : chainLink(i + 1), chainLink(i));
    resetEditor();
    headlessKey("x");
    EXPECT_EQ(runEditor("l1"), 1);
    EXPECT_EQ(screenText(1, 1, 33), "Too many levels of symbolic links");
    EXPECT_EQ(screenText(2, 1, 31), "Hit any key to return to system");
}

// A copy of the previous content that a save cut short left beside the
// file is named from the load on, for the window's title and the end.
TEST(SaveFailure, ACopyLeftByAnInterruptedSaveIsNamed) {
    ScratchDir dir;
    dir.write("m.msn", previous);
    struct stat st;
    ASSERT_EQ(stat("m.msn", &st), 0);
    std::string copy = ".msnedit-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-1-0.old";
    dir.write(copy, previous);
    dir.write(".msnedit-99-0.tmp", "stale");  // a temporary file that no save holds
    setDocumentNote("");
    resetEditor();
    headlessKey("q");
    EXPECT_EQ(runEditor("m"), 0);
    EXPECT_EQ(documentNote(), "the previous content of m.msn is in " + dir.path() + "/" + copy);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(".msnedit-99-0.tmp"));
    setDocumentNote("");
}
#endif
