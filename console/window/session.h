// The window back end's parts that differ from one system to the next (one
// implementation file each: session_posix.cpp, session_windows.cpp).
#pragma once

#include <SDL.h>

// Hints for SDL, before it starts, that suit the system.
void windowSystemHints();
// Once the window has its renderer (which may make the window anew): the
// session's end (logging off, shutting down) watched where SDL passes it on
// to no one, so that it ends as a hang-up does, with its recovery file.
void windowWatchSessionEnd(SDL_Window* window);
// The process exits while the window is open, which on X means that the
// display is gone: the window's hang-up, which ends as a terminal's does.
// SDL is not taken down: it would wait on the dead connection for ever.
void windowDisplayGone();
