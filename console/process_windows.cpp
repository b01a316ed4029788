// The process layer on Windows. A console's Ctrl+C, Ctrl+Break and close
// come as control events, each on a thread the system starts for it: the
// handler notes the first and sets the wake-up event, and the main thread
// ends the program the ordinary way (the waits and checkInterrupt), as after
// an end signal on Linux. A crash is an unhandled exception (or abort()):
// the crash work and the removal of the save's temporary file, then the
// system's own handling.
#include "console/process_windows.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// The statuses follow the signals' numbers of the C runtime (SIGINT 2,
// SIGBREAK 21); a console that is closed hangs up, as a terminal does.
constexpr int hangUp = 1;

volatile LONG endSignal = 0;
// The crash path's file: two buffers, of which the one that removalIndex
// names (-1: none) is whole and is never written while named; a path is
// written into the other, then published by the index.
wchar_t removalPaths[2][32768];
std::atomic<int> removalIndex{-1};
void (*volatile crashWork)() = nullptr;
void (*volatile abortWork)() = nullptr;

HANDLE wakeEvent = nullptr;  // auto-reset: one wake-up for everything since the last
bool started = false;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
void (*previousAbort)(int) = SIG_DFL;

HANDLE wakeHandle() {
    // Kept for the program's life: a thread passing wake-ups on waits on it.
    static HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

void crashCleanUp() {
    if (void (*work)() = crashWork) {
        crashWork = nullptr;
        work();
    }
    int index = removalIndex.exchange(-1, std::memory_order_acquire);
    if (index >= 0) DeleteFileW(removalPaths[index]);
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
    crashCleanUp();
    return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int sig) {
    crashCleanUp();
    if (void (*work)() = abortWork) {
        abortWork = nullptr;
        work();
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

BOOL WINAPI onControl(DWORD type) {
    int sig = type == CTRL_C_EVENT ? SIGINT : type == CTRL_BREAK_EVENT ? SIGBREAK : hangUp;
    InterlockedCompareExchange(&endSignal, sig, 0);
    SetEvent(wakeEvent);
    // On a close, log-off or shut-down the process ends as soon as this
    // returns: it waits for the main thread to end it (the system allows
    // some seconds), so that the editor's way out runs.
    if (sig == hangUp) Sleep(INFINITE);
    return TRUE;
}

// One argument as CommandLineToArgvW reads it back: quoted where it holds a
// blank or a quote or is empty, backslashes doubled before a quote.
void appendArgument(std::wstring& line, const std::wstring& word) {
    if (!line.empty()) line += L' ';
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t ch : word) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += ch;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring wideOf(const char* text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<size_t>(size) : 1, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.resize(std::wcslen(wide.c_str()));
    return wide;
}

}  // namespace

void processStart() {
    if (started) return;
    wakeEvent = wakeHandle();
    ResetEvent(wakeEvent);
    endSignal = 0;
    removalIndex.store(-1);
    crashWork = nullptr;
    SetConsoleCtrlHandler(onControl, TRUE);
    previousFilter = SetUnhandledExceptionFilter(onCrash);
    previousAbort = std::signal(SIGABRT, onAbort);
    if (previousAbort == SIG_ERR) previousAbort = SIG_DFL;
    started = true;
}

void processStop() {
    if (!started) return;
    crashWork = nullptr;
    removalIndex.store(-1);
    SetConsoleCtrlHandler(onControl, FALSE);
    SetUnhandledExceptionFilter(previousFilter);
    std::signal(SIGABRT, previousAbort);
    started = false;
}

int pendingEndSignal() { return static_cast<int>(endSignal); }

void setCrashRemoval(const wchar_t* path) {
    int now = removalIndex.load(std::memory_order_relaxed);
    if (!path || std::wcslen(path) >= sizeof removalPaths[0] / sizeof removalPaths[0][0]) {
        removalIndex.store(-1, std::memory_order_release);
        return;
    }
    int next = now == 0 ? 1 : 0;
    std::wcscpy(removalPaths[next], path);
    removalIndex.store(next, std::memory_order_release);
}

void setCrashWork(void (*work)()) { crashWork = work; }

void setAbortWork(void (*work)()) { abortWork = work; }

// The control events come on threads of their own: nothing to hold.
void processHoldSignals(bool) {}

void waitForWake() { WaitForSingleObject(wakeHandle(), INFINITE); }

// No terminal back end on Windows: none of these come.
void processTakeTerminalSignals() {}
bool takeStopRequest() { return false; }
bool takeContinued() { return false; }
bool takeResizeRequest() { return false; }
void stopProcess() {}

void processUseParentConsole() {
    auto missing = [](DWORD which) {
        HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    bool noOutput = missing(STD_OUTPUT_HANDLE), noError = missing(STD_ERROR_HANDLE);
    // Attached also where the handles are there (redirected): the console's
    // Ctrl+C is for this program too.
    if (GetConsoleWindow() || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (noOutput) std::freopen("CONOUT$", "w", stdout);
    if (noError) std::freopen("CONOUT$", "w", stderr);
}

// No exec: the program runs as a child with the same console and handles,
// and its status becomes this one's.
int startProgramBeside(const char* name, char** argv) {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) {
            errno = ENOENT;
            return 127;
        }
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    std::wstring path = self.substr(0, self.find_last_of(L"\\/") + 1) + wideOf(name) + L".exe";
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOENT;
        return 127;
    }
    std::wstring line;
    appendArgument(line, path);
    for (char** word = argv + 1; *word; ++word) appendArgument(line, wideOf(*word));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        errno = GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
        return errno == ENOENT ? 127 : 126;
    }
    // A console's Ctrl+C reaches the child too: it is for the child to end.
    SetConsoleCtrlHandler(nullptr, TRUE);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    ExitProcess(status);
}
