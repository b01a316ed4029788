// The process layer on Windows, each case in a child process of its own (this
// program again, told by MSNEDIT_PROCESS_CASE what to do) with a console of
// its own, so that a control event reaches it and nothing else: Ctrl+C ends
// the program by the ordinary way out with its status (wine generates no
// Ctrl+Break: GenerateConsoleCtrlEvent refuses it there); a crash removes the temporary file of the save in progress
// and does the crash work, and then ends as a crash.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/process_windows.h"
#include "tests/harness.h"
#include "tests/windows/child_process.h"

namespace fs = std::filesystem;

namespace {

// What the child does: the parent names the case, and a file the crash path
// is to remove.
void crashWork() {
    // Only what a crash handler may do: a file of its own, no allocation.
    HANDLE mark = CreateFileW(L"crash-work-ran", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
}

[[noreturn]] void runChild(const std::string& what) {
    processStart();
    setCrashWork(crashWork);
    setCrashRemoval(L"removed-by-the-crash.tmp");
    if (what == "ctrl-c") {
        // Ctrl+C needs the console's processing of it on for this group.
        SetConsoleCtrlHandler(nullptr, FALSE);
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) ExitProcess(90);
        // The wait that every back end's loop makes, then what checkInterrupt
        // does after it.
        for (int i = 0; i < 500 && !pendingEndSignal(); ++i) Sleep(10);
        if (!pendingEndSignal()) ExitProcess(91);
        try {
            checkInterrupt();
        } catch (const ProgramEnd& end) {
            ExitProcess(static_cast<UINT>(end.status));
        }
        ExitProcess(92);
    }
    if (what == "abort") std::abort();
    if (what == "access-violation") *static_cast<volatile int*>(nullptr) = 1;
    if (what == "illegal-instruction") __builtin_trap();
    ExitProcess(93);
}

// This program as the child for the case, in the current directory; its
// exit code.
DWORD runCase(const std::string& what) {
    std::wstring command = L"\"" + testProgram().wstring() + L"\" --gtest_filter=WindowsProcess.Child";
    SetEnvironmentVariableW(L"MSNEDIT_PROCESS_CASE", std::wstring(what.begin(), what.end()).c_str());
    PROCESS_INFORMATION process;
    // A console of its own without a window: a control event for "every
    // process of the console" then reaches the child alone. No error box
    // on a crash either.
    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    bool started = startQuietly(command, CREATE_NO_WINDOW, process);
    SetErrorMode(previousMode);
    SetEnvironmentVariableW(L"MSNEDIT_PROCESS_CASE", nullptr);
    if (!started) {
        ADD_FAILURE() << "the child did not start: " << GetLastError();
        return 0;
    }
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

struct Case {
    const char* what;
    bool crash;
    DWORD status;  // the exit code; for a crash, 0 for any but an end's
};

class WindowsProcessCases : public testing::TestWithParam<Case> {};

}  // namespace

// The child's side; skipped when run as a test of its own.
TEST(WindowsProcess, Child) {
    const char* what = std::getenv("MSNEDIT_PROCESS_CASE");
    if (!what) GTEST_SKIP() << "the child of WindowsProcessCases";
    runChild(what);
}

TEST_P(WindowsProcessCases, EndsAsTheTableSays) {
    const Case& c = GetParam();
    ScratchDir dir;
    std::ofstream("removed-by-the-crash.tmp") << "a save's temporary file";
    DWORD status = runCase(c.what);
    if (c.crash) {
        // Ended by the crash, not by any way of ours, nor hung.
        EXPECT_NE(status, 0u);
        EXPECT_NE(status, 99u) << "hung";
        EXPECT_GE(status, 0x80000000u) << "not a crash's status: " << status;
        EXPECT_FALSE(fs::exists("removed-by-the-crash.tmp"));
        EXPECT_TRUE(fs::exists("crash-work-ran"));
    } else {
        EXPECT_EQ(status, c.status);
        // An end is no crash: the file of a save is for the save to finish.
        EXPECT_TRUE(fs::exists("removed-by-the-crash.tmp"));
        EXPECT_FALSE(fs::exists("crash-work-ran"));
    }
}

// SIGABRT's status is 3 in the C runtime; abort() is a crash all the same.
INSTANTIATE_TEST_SUITE_P(Windows, WindowsProcessCases,
                         testing::Values(Case{"ctrl-c", false, 128 + SIGINT}, Case{"access-violation", true, 0},
                                         Case{"illegal-instruction", true, 0}),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// abort() ends with the C runtime's status 3, and the crash path runs first.
TEST(WindowsProcess, AbortTakesTheCrashPath) {
    ScratchDir dir;
    std::ofstream("removed-by-the-crash.tmp") << "a save's temporary file";
    EXPECT_EQ(runCase("abort"), 3u);
    EXPECT_FALSE(fs::exists("removed-by-the-crash.tmp"));
    EXPECT_TRUE(fs::exists("crash-work-ran"));
}
