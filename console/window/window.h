// The window back end's door for tests: what it shows, and a look at each
// wait.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "console/console.h"

// Half the text cursor's blink: on this long, then off this long.
constexpr int cursorBlinkMs = 250;

// Called at every wait once the model is shown, before anything is read;
// also once the question before a close is shown (as an entry's wait).
void windowOnWait(std::function<void(KeyWait)> hook);
SDL_Window* windowHandle();  // nullptr while closed
// The window's whole output as it is drawn now, 0xRRGGBB for each pixel.
std::vector<uint32_t> windowReadBack(int& width, int& height);
