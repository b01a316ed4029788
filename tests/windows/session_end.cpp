// Asks the editor's window whether the session may end, then calls the end
// off, as Windows does when another program refuses it: for the tests that
// see the editor keep its later changes for the real end.
// Usage: msnedit_session_end (the window whose title ends in " - msnedit")
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

HWND found = nullptr;

BOOL CALLBACK each(HWND window, LPARAM) {
    wchar_t title[512];
    int length = GetWindowTextW(window, title, 512);
    const wchar_t* end = L" - msnedit";
    size_t tail = std::wcslen(end);
    if (length >= static_cast<int>(tail) && std::wcscmp(title + length - tail, end) == 0) {
        found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int main() {
    EnumWindows(each, 0);
    if (!found) {
        std::fputs("no window of msnedit\n", stderr);
        return 1;
    }
    LRESULT answer = SendMessageW(found, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    SendMessageW(found, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    std::printf("asked: %s; called off\n", answer ? "may end" : "may not end");
    return 0;
}
