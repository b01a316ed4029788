// What the window system says beyond what SDL tells: whether a window manager
// is there to act on requests such as full screen.
#pragma once

#include <SDL.h>

// False only where the window system is known to run without one (a bare X
// server); true where it cannot tell.
bool windowManagerPresent(SDL_Window* window);

// SDL ends its wait for events with a message that it sends the window over
// a second connection of its own; one sent just before the window is
// destroyed reaches the X server after it, and Xlib's default answer to the
// server's report ends the program with status 1. Set before SDL starts, so
// that SDL's own handler passes that report here, which drops it alone.
void dropWakeUpsToAGoneWindow();
