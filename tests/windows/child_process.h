// Programs of the tests in processes of their own under wine, their output
// going nowhere: the console host that wine starts for a child would keep
// the caller's output open after the child ended.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

// This program's own path; the test helpers are built beside it.
inline std::filesystem::path testProgram() {
    wchar_t self[MAX_PATH];
    DWORD size = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(std::wstring(self, size));
}

// Starts the command line with these creation flags, in the current folder
// and environment; false when it did not start (GetLastError says why).
inline bool startQuietly(std::wstring command, DWORD flags, PROCESS_INFORMATION& process) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                 OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = start.hStdOutput = start.hStdError = nowhere;
    process = PROCESS_INFORMATION{};
    BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &start, &process);
    DWORD error = GetLastError();
    CloseHandle(nowhere);
    SetLastError(error);
    return started;
}
