// What the window system says beyond what SDL tells: whether a window manager
// is there to act on requests such as full screen.
#pragma once

#include <SDL.h>

// False only where the window system is known to run without one (a bare X
// server); true where it cannot tell.
bool windowManagerPresent(SDL_Window* window);
