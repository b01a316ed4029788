// Apart from the back end: Xlib's names (KeyPress, None, Status) are macros
// that would clash with the console's.
#include "console/window/window_manager.h"

#include <SDL_syswm.h>

#include <string>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(MSNEDIT_X11)
#include <X11/Xproto.h>

namespace {

XErrorHandler xlibHandler = nullptr;

int dropWakeUpToAGoneWindow(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return xlibHandler ? xlibHandler(display, error) : 0;
}

}  // namespace
#endif

void dropWakeUpsToAGoneWindow() {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(MSNEDIT_X11)
    XErrorHandler before = XSetErrorHandler(dropWakeUpToAGoneWindow);
    if (before != dropWakeUpToAGoneWindow) xlibHandler = before;
#endif
}

bool windowManagerPresent(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(MSNEDIT_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        // Every window manager of the ICCCM owns the selection WM_Sn of the
        // screen it manages.
        Display* display = info.info.x11.display;
        std::string name = "WM_S" + std::to_string(DefaultScreen(display));
        return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None;
    }
#else
    (void)window;
#endif
    return true;
}
