// The emulated mouse driver behind mouseCall. Host reports wait here until
// the program asks for the status, so a press and release that both fall
// between two status calls are still seen as down once.
#include "console/mouse_driver.h"

#include <algorithm>

#include "console/backend.h"

MouseDriver mouseDriver;

void resetMouseDriver() { mouseDriver = MouseDriver{}; }

MouseChange mouseHostReport(int buttons, int pressed, int x, int y) {
    buttons &= 7;
    pressed &= 7;
    int before = mouseDriver.buttons;
    int beforeCol = mouseDriver.x / cellWidth, beforeRow = mouseDriver.y / cellHeight;
    mouseDriver.pressedSincePoll |= (buttons | pressed) & ~before;
    mouseDriver.buttons = buttons;
    mouseDriver.x = std::clamp(x, 0, screenWidth - 1);
    mouseDriver.y = std::clamp(y, 0, screenHeight - 1);
    if (buttons != before || (pressed & ~before & ~buttons)) return MouseChange::buttons;
    if (mouseDriver.x / cellWidth != beforeCol || mouseDriver.y / cellHeight != beforeRow) return MouseChange::moved;
    return MouseChange::none;
}

void mouseHostReleaseAll() { mouseDriver.buttons = 0; }

bool mousePointerShown() { return mouseDriver.present && mouseDriver.hideCount == 0; }

void mouseCall(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) {
    switch (ax) {
    case 0:  // reset: pointer hidden, buttons up
        mouseDriver = MouseDriver{};
        mouseDriver.present = backendMouseEnable();
        ax = mouseDriver.present ? -1 : 0;
        bx = mouseDriver.present ? 3 : 0;
        break;
    case 1:  // show: counts down, never below zero
        if (mouseDriver.hideCount > 0) --mouseDriver.hideCount;
        break;
    case 2:  // hide: counts up
        ++mouseDriver.hideCount;
        break;
    case 3:  // status
        bx = static_cast<int16_t>(mouseDriver.buttons | mouseDriver.pressedSincePoll);
        mouseDriver.pressedSincePoll = 0;
        cx = static_cast<int16_t>(mouseDriver.x);
        dx = static_cast<int16_t>(mouseDriver.y);
        break;
    default: break;
    }
}

int16_t mouseReset() {
    int16_t ax = 0, bx = 0, cx = 0, dx = 0;
    mouseCall(ax, bx, cx, dx);
    return ax == -1 ? 1 : 0;
}

void mouseShowCursor() {
    int16_t ax = 1, bx = 0, cx = 0, dx = 0;
    mouseCall(ax, bx, cx, dx);
}

void mouseHideCursor() {
    int16_t ax = 2, bx = 0, cx = 0, dx = 0;
    mouseCall(ax, bx, cx, dx);
}
