// Apart from the back end: Xlib's names (KeyPress, None, Status) are macros
// that would clash with the console's.
#include "console/window/window_manager.h"

#include <SDL_syswm.h>

#include <string>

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
