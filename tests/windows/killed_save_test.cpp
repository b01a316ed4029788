// Saves on Windows killed from outside (TerminateProcess, which nothing in
// the process sees coming) at every moment of their run: the file is the
// old one or the new one whole, or a copy of the old bytes stands beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/editor_state.h"
#include "files/files.h"
#include "mission/mission.h"
#include "tests/harness.h"
#include "tests/windows/child_process.h"

namespace fs = std::filesystem;

namespace {

// In one read: the files here are tens of megabytes, read a character at a
// time in a test built without optimisation.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "";
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

fs::path helperProgram() { return testProgram().parent_path() / L"msnedit_save_helper.exe"; }

// The start of the names of a file's copies: its volume and index.
std::string copyPrefixOf(const wchar_t* path) {
    HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) ADD_FAILURE() << "no identity";
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return "~msnedit-" + std::to_string(info.dwVolumeSerialNumber) + "-" +
           std::to_string(ULONGLONG{info.nFileIndexHigh} << 32 | info.nFileIndexLow) + "-";
}

bool onDisk(const wchar_t* pattern) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// When the kill comes: so many milliseconds after the start, or after the
// mark of the save's second phase is on disk (the copy of the old bytes,
// after which the writing in place begins; or the temporary file, whose
// rename ends the save).
struct Kill {
    bool afterTheMark;
    int milliseconds;  // negative: never
};

struct Outcome {
    DWORD status = 0;      // ~0u when killed
    int startToMark = -1;  // milliseconds, where the mark was seen
    int markToEnd = -1;
};

// The helper saving source as target in the current folder, killed as told.
Outcome saveKilled(const fs::path& target, const fs::path& source, const wchar_t* mark, Kill kill) {
    Outcome run;
    std::wstring command =
        L"\"" + helperProgram().wstring() + L"\" \"" + target.wstring() + L"\" \"" + source.wstring() + L"\"";
    PROCESS_INFORMATION process;
    bool started = startQuietly(command, 0, process);
    if (!started) {
        ADD_FAILURE() << "the helper did not start: " << GetLastError();
        return run;
    }
    ULONGLONG began = GetTickCount64(), marked = 0;
    for (;;) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
        ULONGLONG now = GetTickCount64();
        if (!marked && onDisk(mark)) {
            marked = now;
            run.startToMark = static_cast<int>(now - began);
        }
        ULONGLONG from = kill.afterTheMark ? marked : began;
        if (kill.milliseconds >= 0 && from && now - from >= static_cast<ULONGLONG>(kill.milliseconds)) {
            TerminateProcess(process.hProcess, ~0u);
            break;
        }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    if (marked) run.markToEnd = static_cast<int>(GetTickCount64() - marked);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// A mission of the given count of levels, each line long enough that the
// save takes a while.
std::string missionOf(int levels, char fill) {
    std::string bytes =
        "name = " + std::string(20, fill) + "\r\ntype = normal\r\nnum_levels = " + std::to_string(levels) + "\r\n";
    for (int i = 0; i < levels; ++i) bytes += std::string(60, fill) + std::to_string(i) + ".rdl\r\n";
    return bytes;
}

}  // namespace

// The ways a save goes: a file of one name in a folder that takes new files
// is replaced by a complete new one, a file of two names is written in place
// after a copy of its old bytes, and a new file takes its name last.
namespace {

enum class Way { replaced, inPlace, made };

struct WayRow {
    const char* name;
    Way way;
};

class WindowsKilledSaves : public testing::TestWithParam<WayRow> {};

std::string wayName(const testing::TestParamInfo<WayRow>& info) { return info.param.name; }

void PrintTo(const WayRow& row, std::ostream* out) { *out << row.name; }

// The save's file as the row wants it, with the old bytes unless it is new.
void setUp(Way way, const std::string& name, const std::string& oldBytes) {
    std::error_code ignored;
    fs::remove(name, ignored);
    fs::remove("two.msn", ignored);
    if (way == Way::made) return;
    writeFile(name, oldBytes);
    if (way == Way::inPlace) {
        ASSERT_TRUE(CreateHardLinkW(L"two.msn", fs::path(name).c_str(), nullptr));
    }
}

// What the folder holds of the layer's own.
std::vector<std::string> leftOver() {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().wstring().rfind(L"~msnedit-", 0) == 0)
            left.push_back(fs::absolute(entry.path()).string());
    std::sort(left.begin(), left.end());
    return left;
}

}  // namespace

// A kill at any moment leaves the name on the old bytes or the new ones
// whole (both names of a file of two); where it is neither, files that the
// layer names hold them: a copy of the old bytes, or what a new file's save
// was writing. The next save and its sweep leave nothing of the killed one
// but the copies it names.
TEST_P(WindowsKilledSaves, TheOldOrTheNewOrNamedFiles) {
    const Way way = GetParam().way;
    ScratchDir dir;
    const std::string oldBytes = missionOf(400000, 'o');  // about 28 MB
    const std::string newBytes = missionOf(300000, 'n');
    writeFile("new.src", newBytes);
    const wchar_t* mark = way == Way::inPlace ? L"~msnedit-*.old" : L"~msnedit-*.tmp";
    // How long the save's phases take here, so that the kills spread across
    // them.
    setUp(way, "m.msn", oldBytes);
    Outcome probe = saveKilled("m.msn", "new.src", mark, Kill{false, -1});
    ASSERT_EQ(probe.status, 0u);
    ASSERT_GE(probe.startToMark, 0) << "the save's mark was never seen";
    ASSERT_EQ(readFile("m.msn"), newBytes);
    int between = 0, killed = 0;
    const int runs = 24;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        setUp(way, "m.msn", oldBytes);
        // The first half before the mark, the rest after it.
        Kill kill = run < runs / 2 ? Kill{false, probe.startToMark * run * 2 / runs}
                                   : Kill{true, probe.markToEnd * (run - runs / 2) * 2 / runs};
        if (saveKilled("m.msn", "new.src", mark, kill).status == ~0u) ++killed;
        bool named = fs::exists("m.msn");
        std::string now = named ? readFile("m.msn") : "";
        if (way == Way::inPlace) {
            EXPECT_EQ(readFile("two.msn"), now) << "the two names parted";
        }
        std::vector<std::string> copies = previousContentCopies("m.msn");
        std::vector<std::string> unfinished = unfinishedSaves("m.msn");
        for (const std::string& copy : copies) EXPECT_EQ(readFile(copy), oldBytes) << copy;
        // Cut short, an unfinished save's bytes are the start of the new ones.
        // Read once: under wine a killed program's last write can still
        // land just after the wait for its end returns.
        for (const std::string& name : unfinished) {
            std::string bytes = readFile(name);
            EXPECT_EQ(newBytes.compare(0, bytes.size(), bytes), 0) << name;
        }
        if (way == Way::made && !named) {
            EXPECT_TRUE(copies.empty());
        } else if (way == Way::made) {
            EXPECT_EQ(now, newBytes);
            EXPECT_TRUE(unfinished.empty());
        } else {
            ASSERT_TRUE(named) << "the name names nothing";
            EXPECT_TRUE(unfinished.empty());
            if (now != oldBytes && now != newBytes) {
                ++between;
                EXPECT_EQ(way, Way::inPlace) << "a replacement left a mixed file";
                EXPECT_FALSE(copies.empty()) << "neither old nor new, and no copy of the old bytes";
            }
        }
        // The next start's sweep keeps the unfinished save while the name
        // names nothing; the next save and sweep leave only the copies.
        removeStaleTemporaryFiles("m.msn");
        std::vector<std::string> expected = copies;
        expected.insert(expected.end(), unfinished.begin(), unfinished.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(leftOver(), expected);
        ASSERT_EQ(saveTextFile("m.msn", newBytes), "");
        removeStaleTemporaryFiles("m.msn");
        EXPECT_EQ(leftOver(), copies);
        for (const std::string& copy : copies) fs::remove(copy);
    }
    std::printf("start to mark %d ms, mark to end %d ms; %d of %d runs killed, %d of them between old and new\n",
                probe.startToMark, probe.markToEnd, killed, runs, between);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowsKilledSaves,
                         testing::Values(WayRow{"Replaced", Way::replaced}, WayRow{"InPlace", Way::inPlace},
                                         WayRow{"NewFile", Way::made}),
                         wayName);

// A copy that an earlier save left is named until it is removed, and the
// sweep of stale temporary files leaves it alone, as it leaves those of a
// process that still runs.
TEST(WindowsKilledSave, AnEarliersCopyIsNamedAndKept) {
    ScratchDir dir;
    writeFile("m.msn", "old\r\n");
    std::string copy = copyPrefixOf(L"m.msn") + "99-0.old";
    writeFile(copy, "older\r\n");
    writeFile("~msnedit-99-0.tmp", "cut short");
    // A running process's: its save may be about to give it its name.
    std::string running = "~msnedit-" + std::to_string(GetCurrentProcessId()) + "-7.tmp";
    writeFile(running, "being saved");
    writeFile("other.msn", "x");
    std::vector<std::string> copies = previousContentCopies("M.MSN");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(fs::path(copies[0]).filename().string(), copy);
    EXPECT_TRUE(previousContentCopies("other.msn").empty());
    removeStaleTemporaryFiles("m.msn");
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_FALSE(fs::exists("~msnedit-99-0.tmp"));
    EXPECT_TRUE(fs::exists(running));
}

// A killed save's copy whose name a later save would take (the process
// number came again): the later save takes the next name and the copy stays
// as it was.
TEST(WindowsKilledSave, AnEarlierCopyUnderTheSameNameIsKept) {
    ScratchDir dir;
    writeFile("m.msn", "old\r\n");
    ASSERT_TRUE(CreateHardLinkW(L"two.msn", L"m.msn", nullptr));
    std::string prefix = copyPrefixOf(L"m.msn") + std::to_string(GetCurrentProcessId()) + "-";
    for (int serial = 0; serial < 8; ++serial) writeFile(prefix + std::to_string(serial) + ".old", "older");
    ASSERT_EQ(saveTextFile("m.msn", "new\r\n"), "");
    EXPECT_EQ(readFile("two.msn"), "new\r\n");
    std::vector<std::string> copies = previousContentCopies("m.msn");
    EXPECT_EQ(copies.size(), 8u);
    for (const std::string& copy : copies) EXPECT_EQ(readFile(copy), "older") << copy;
}

// A new file's save cut short before the file took its name: its bytes stay,
// and the next load of the name says where, until the name names a file
// again. A temporary file for another name that has its file goes; so does
// one whose name part a long name fills.
TEST(WindowsKilledSave, AnUnfinishedSaveIsKeptWhileItsNameNamesNothing) {
    ScratchDir dir;
    writeFile("~msnedit-99-0-New.msn.tmp", "half a mission");
    writeFile("m.msn", "saved\r\n");
    writeFile("~msnedit-99-1-m.msn.tmp", "before m.msn took its name");
    const std::string longName = std::string(230, 'L') + ".msn";
    const std::string longTemporary = "~msnedit-99-2-" + longName.substr(0, 200) + ".tmp";
    writeFile(longTemporary, "long");
    removeStaleTemporaryFiles("new.msn");
    EXPECT_FALSE(fs::exists("~msnedit-99-1-m.msn.tmp"));
    EXPECT_TRUE(fs::exists(longTemporary));
    const std::string kept = fs::absolute("~msnedit-99-0-New.msn.tmp").string();
    EXPECT_EQ(unfinishedSaves("NEW.MSN"), std::vector<std::string>{kept});
    EXPECT_TRUE(unfinishedSaves("m.msn").empty());
    EXPECT_EQ(unfinishedSaves(longName), std::vector<std::string>{fs::absolute(longTemporary).string()});
    resetEditor();
    editor.missionFileBase = "NEW";
    loadMission();
    EXPECT_NE(editor.copyNotes.find("what an unfinished save wrote to NEW.msn is in " + kept), std::string::npos)
        << editor.copyNotes;
    saveMission();
    removeStaleTemporaryFiles("new.msn");
    EXPECT_FALSE(fs::exists(kept));
    ASSERT_EQ(saveTextFile(longName, "x"), "");
    removeStaleTemporaryFiles(longName);
    EXPECT_FALSE(fs::exists(longTemporary));
}

// The name is replaced in one step: one who looks at it while saves go on
// finds a file there every time, never none (a kill at that moment would
// leave none).
TEST(WindowsKilledSave, TheNameNeverNamesNothing) {
    ScratchDir dir;
    writeFile("m.msn", "old\r\n");
    std::atomic<bool> saving{true};
    std::atomic<int> looks{0}, missing{0};
    std::thread watcher([&] {
        while (saving) {
            if (GetFileAttributesW(L"m.msn") == INVALID_FILE_ATTRIBUTES) ++missing;
            ++looks;
        }
    });
    for (int save = 0; save < 300; ++save) ASSERT_EQ(saveTextFile("m.msn", "save " + std::to_string(save)), "");
    saving = false;
    watcher.join();
    EXPECT_EQ(missing, 0) << "of " << looks << " looks";
    EXPECT_EQ(readFile("m.msn"), "save 299");
}
