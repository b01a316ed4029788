// The emulated mouse driver's state: the standard pointer counter, the buttons
// and the position, and the host reports that wait for the next status call.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

struct MouseDriver {
    bool present = false;      // reset found a host that reports the mouse
    int hideCount = 1;         // pointer shown only at 0; hidden after reset
    int buttons = 0;           // buttons down now: 1 left, 2 right, 4 middle
    int pressedSincePoll = 0;  // presses seen since the last status call
    int heldOutside = 0;       // host buttons down since the pointer was off the display
    // Pointer, display pixels: 0..639, 0..349. A reset puts it in the
    // screen's centre, as the standard driver does, where it stays until the
    // host first reports the pointer.
    int x = screenWidth / 2;
    int y = screenHeight / 2;
};

extern MouseDriver mouseDriver;

void resetMouseDriver();

enum class MouseChange { none, moved, buttons };
// From a back end: the buttons down now, those that went down in this report
// (even if already up again), and the pointer in display pixels. Says what
// changed: the buttons before the cell. The pointer never leaves the display:
// a report from beyond it presses, releases and moves nothing, except that
// the buttons held count as released; and a button that was down there
// counts only once it has been released and pressed again on the display.
MouseChange mouseHostReport(int buttons, int pressed, int x, int y);
// The key text of a wheel notch (-1 up, 1 down) with the pointer there, in
// display pixels: the Up or Down key; "" beyond the display.
std::string mouseWheelKey(int notch, int x, int y);
// While no pass runs (an entry line, a failure report waits), the status
// call is not made: a press that is over again before it is the standard
// driver's lost click, not one for later. A button still down is reported.
void mouseDropClicksUnseen();
// From a back end that knows the host's state outright (where the pointer is
// at the reset; a script's step): the buttons down now, no press waiting
// beyond them, the pointer at x, y in display pixels.
void mouseSetState(int buttons, int x, int y);
// Every button up, for a lost release or a focus change.
void mouseHostReleaseAll();
// True while the host pointer should be visible (hidden count 0).
bool mousePointerShown();
