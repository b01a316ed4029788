// The window back end on X and Wayland: the session ends through the
// display, and a display gone is the window's hang-up.
#include <unistd.h>

#include <csignal>

#include "console/console.h"
#include "console/window/session.h"

void windowSystemHints() {}

void windowWatchSessionEnd(SDL_Window*) {}

void windowDisplayGone() {
    runInvoluntaryEndWork();
    _exit(128 + SIGHUP);
}
