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

enum class MouseChange { none, moved, buttons };
// From a back end: the buttons down now, those that went down in this report
// (even if already up again), and the pointer in display pixels, clamped to
// the display. Says what changed: the buttons before the cell.
MouseChange mouseHostReport(int buttons, int pressed, int x, int y);
// Every button up, for a lost release or a focus change.
void mouseHostReleaseAll();
// True while the host pointer should be visible (hidden count 0).
bool mousePointerShown();
