// The emulated mouse driver's state: the standard pointer counter, the buttons
// and the position, and the host reports that wait for the next status call.
#pragma once

#include <cstdint>

struct MouseDriver {
    bool present = false;      // reset found a host that reports the mouse
    int hideCount = 1;         // pointer shown only at 0; hidden after reset
    int buttons = 0;           // buttons down now: 1 left, 2 right, 4 middle
    int pressedSincePoll = 0;  // presses seen since the last status call
    int x = 0;                 // pointer, display pixels 0..639
    int y = 0;                 // 0..349
};

extern MouseDriver mouseDriver;

void resetMouseDriver();
// From a back end: buttons down now, pointer at text cell (col, row) from 1.
// Cells beyond the display are clamped to its edge.
void mouseHostReport(int buttons, int col, int row);
// Every button up, for a lost release or a focus change.
void mouseHostReleaseAll();
// True while the host pointer should be visible (hidden count 0).
bool mousePointerShown();
