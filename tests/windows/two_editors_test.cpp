// Two editors saving one file at once on Windows, each in a process of its
// own (this program again, told by MSNEDIT_TWO_EDITORS what to do): every
// save that says it succeeded is in the file, and a save over another's
// says "File changed on disk since it was loaded" instead of undoing it.
// Beside them, the sweep of stale temporary files that a start makes fails
// no save.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/files.h"
#include "tests/harness.h"
#include "tests/windows/child_process.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One editor: load the counter, save it plus one, as often as told; what
// came of the saves goes to its report file.
void countUp(const std::string& report, int times) {
    int saved = 0, changed = 0, other = 0, unread = 0;
    std::string others;
    for (int i = 0; i < times; ++i) {
        TextInput file;
        // wine's ReplaceFileW leaves the name without a file for a moment.
        if (!openTextFile(file, "count.msn").empty()) {
            ++unread;
            continue;
        }
        std::string line, content;
        while (readTextLine(file, line)) content += line;
        closeTextFile(file);
        SaveRecord record;
        record.identity = file.identity;
        std::string message =
            saveTextFile("count.msn", std::to_string(std::atol(content.c_str()) + 1) + "\r\n", record);
        if (message.empty()) {
            ++saved;
        } else if (message == fileChanged || message == fileInUse) {
            ++changed;
        } else {
            ++other;
            others += message + "; ";
        }
    }
    std::ofstream(report) << saved << " " << changed << " " << unread << " " << other << " " << others;
}

void sweep(int times) {
    for (int i = 0; i < times; ++i) removeStaleTemporaryFiles("count.msn");
}

HANDLE startChild(const std::string& what) {
    SetEnvironmentVariableW(L"MSNEDIT_TWO_EDITORS", std::wstring(what.begin(), what.end()).c_str());
    PROCESS_INFORMATION process;
    bool started =
        startQuietly(L"\"" + testProgram().wstring() + L"\" --gtest_filter=WindowsTwoEditors.Child", 0, process);
    SetEnvironmentVariableW(L"MSNEDIT_TWO_EDITORS", nullptr);
    if (!started) return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

}  // namespace

// The children's side; skipped when run as a test of its own.
TEST(WindowsTwoEditors, Child) {
    const char* what = std::getenv("MSNEDIT_TWO_EDITORS");
    if (!what) GTEST_SKIP() << "a child of WindowsTwoEditors";
    std::string role = what;
    if (role == "sweep")
        sweep(3000);
    else
        countUp(role, 150);
}

TEST(WindowsTwoEditors, NoSaveUndoesAnother) {
    ScratchDir dir;
    std::ofstream("count.msn", std::ios::binary) << "0\r\n";
    HANDLE children[] = {startChild("a.txt"), startChild("b.txt"), startChild("sweep")};
    for (HANDLE child : children) ASSERT_NE(child, nullptr);
    for (HANDLE child : children) {
        EXPECT_EQ(WaitForSingleObject(child, 120000), WAIT_OBJECT_0);
        CloseHandle(child);
    }
    int total = 0;
    for (const char* report : {"a.txt", "b.txt"}) {
        std::istringstream in(readAll(report));
        int saved = -1, changed = -1, unread = -1, other = -1;
        in >> saved >> changed >> unread >> other;
        EXPECT_EQ(other, 0) << report << ": " << readAll(report);
        EXPECT_GT(saved, 0) << report;
        total += saved;
        std::printf("%s: %d saved, %d refused as changed or in use, %d loads found no file\n", report, saved, changed,
                    unread);
    }
    EXPECT_EQ(readAll("count.msn"), std::to_string(total) + "\r\n");
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_NE(entry.path().filename().wstring().rfind(L"~msnedit-", 0), 0u) << entry.path();
}
