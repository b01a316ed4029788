// The window back end on Windows: its renderer, and the end of the session.
// SDL passes WM_QUERYENDSESSION and WM_ENDSESSION neither as events nor to
// its message hook, and Windows ends the program once they are answered,
// without waiting for the event loop: the window's procedure is subclassed
// to see them. The end is a hang-up's, with its recovery file, written
// before the answer.
#include <SDL_syswm.h>

#include "console/console.h"
#include "console/window/session.h"

namespace {

WNDPROC sdlWindowProcedure = nullptr;

LRESULT CALLBACK watchSessionEnd(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION) {
        // Another program may still call the end off (WM_ENDSESSION with
        // FALSE): the work then stays for the next, with the changes since.
        runInvoluntaryEndWork(true);
        return TRUE;
    }
    if (message == WM_ENDSESSION && wParam) ExitProcess(128 + 1);
    return CallWindowProcW(sdlWindowProcedure, handle, message, wParam, lParam);
}

}  // namespace

void windowSystemHints() {
    // Where a renderer draws at all (a surface that is not 32-bit): under
    // wine SDL's software renderer showed the first picture several times
    // sooner than Direct3D or OpenGL. The user's SDL_RENDER_DRIVER wins.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

void windowWatchSessionEnd(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
    sdlWindowProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(info.info.win.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchSessionEnd)));
}

// A program's exit on Windows is no sign of a lost display.
void windowDisplayGone() {}
