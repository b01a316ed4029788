// Saves on Windows killed from outside (TerminateProcess, which nothing in
// the process sees coming) at every moment of their run: the file is the
// old one or the new one whole, or a copy of the old bytes stands beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "tests/harness.h"
#include "tests/windows/child_process.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

bool copyOnDisk() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"~msnedit-*.old", &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// When the kill comes: so many milliseconds after the start, or after the
// copy of the old bytes is on disk (the writing in place begins then).
struct Kill {
    bool afterTheCopy;
    int milliseconds;  // negative: never
};

struct Outcome {
    DWORD status = 0;      // ~0u when killed
    int startToCopy = -1;  // milliseconds, where a copy was seen
    int copyToEnd = -1;
};

// The helper saving source as target in the current folder, killed as told.
Outcome saveKilled(const fs::path& target, const fs::path& source, Kill kill) {
    Outcome run;
    std::wstring command =
        L"\"" + helperProgram().wstring() + L"\" \"" + target.wstring() + L"\" \"" + source.wstring() + L"\"";
    PROCESS_INFORMATION process;
    bool started = startQuietly(command, 0, process);
    if (!started) {
        ADD_FAILURE() << "the helper did not start: " << GetLastError();
        return run;
    }
    ULONGLONG began = GetTickCount64(), copied = 0;
    for (;;) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
        ULONGLONG now = GetTickCount64();
        if (!copied && copyOnDisk()) {
            copied = now;
            run.startToCopy = static_cast<int>(now - began);
        }
        ULONGLONG from = kill.afterTheCopy ? copied : began;
        if (kill.milliseconds >= 0 && from && now - from >= static_cast<ULONGLONG>(kill.milliseconds)) {
            TerminateProcess(process.hProcess, ~0u);
            break;
        }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    if (copied) run.copyToEnd = static_cast<int>(GetTickCount64() - copied);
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

// Where the save writes in place (a file of two names), a kill at any
// moment leaves both names on the old bytes or the new ones whole; where
// they are neither, a copy of the old bytes is on disk, and the layer names
// it. What is left over is swept by the next save.
TEST(WindowsKilledSave, TheOldOrTheNewOrACopy) {
    ScratchDir dir;
    const std::string oldBytes = missionOf(400000, 'o');  // about 28 MB
    const std::string newBytes = missionOf(300000, 'n');
    writeFile("new.src", newBytes);
    // How long the save's phases take here, so that the kills spread across
    // them: the start and the copy, then the writing in place.
    writeFile("probe.msn", oldBytes);
    ASSERT_TRUE(CreateHardLinkW(L"probe2.msn", L"probe.msn", nullptr)) << "no hard links here";
    Outcome probe = saveKilled("probe.msn", "new.src", Kill{false, -1});
    ASSERT_EQ(probe.status, 0u);
    ASSERT_GE(probe.startToCopy, 0) << "no copy seen";
    fs::remove("probe.msn");
    fs::remove("probe2.msn");
    int mixed = 0, killed = 0;
    const int runs = 32;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        writeFile("m.msn", oldBytes);
        fs::remove("two.msn");
        ASSERT_TRUE(CreateHardLinkW(L"two.msn", L"m.msn", nullptr));
        // The first half before the copy is whole, the rest while the file
        // is written.
        Kill kill = run < runs / 2 ? Kill{false, probe.startToCopy * run * 2 / runs}
                                   : Kill{true, probe.copyToEnd * (run - runs / 2) * 2 / runs};
        if (saveKilled("m.msn", "new.src", kill).status == ~0u) ++killed;
        std::string now = readFile("m.msn");
        EXPECT_EQ(readFile("two.msn"), now) << "the two names parted";
        std::vector<std::string> copies = previousContentCopies("m.msn");
        if (now != oldBytes && now != newBytes) {
            ++mixed;
            ASSERT_FALSE(copies.empty()) << "neither old nor new, and no copy of the old bytes";
        }
        for (const std::string& copy : copies) {
            EXPECT_EQ(readFile(copy), oldBytes) << copy;
            fs::remove(copy);
        }
        removeStaleTemporaryFiles("m.msn");
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().filename().wstring().rfind(L"~msnedit-", 0) == 0) left.push_back(entry.path());
        EXPECT_TRUE(left.empty()) << left.front();
    }
    std::printf("start to copy %d ms, copy to end %d ms; %d of %d runs killed, %d of them between old and new\n",
                probe.startToCopy, probe.copyToEnd, killed, runs, mixed);
}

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
