// The emulated mouse driver behind mouseCall. Host reports wait here until
// the program asks for the status, so a press and release that both fall
// between two status calls are still seen as down once.
#include "console/mouse_driver.h"

#include "console/backend.h"
#include "console/pc_keys.h"

MouseDriver mouseDriver;

void resetMouseDriver() { mouseDriver = MouseDriver{}; }

namespace {

bool onDisplay(int x, int y) { return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight; }

}  // namespace

MouseChange mouseHostReport(int buttons, int pressed, int x, int y) {
    buttons &= 7;
    pressed &= 7;
    if (!onDisplay(x, y)) {
        mouseDriver.heldOutside = buttons;
        if (mouseDriver.buttons == 0) return MouseChange::none;
        mouseDriver.buttons = 0;
        return MouseChange::buttons;
    }
    // Released since, or pressed anew here: it counts again.
    mouseDriver.heldOutside &= buttons & ~pressed;
    buttons &= ~mouseDriver.heldOutside;
    int before = mouseDriver.buttons;
    int beforeCol = mouseDriver.x / cellWidth, beforeRow = mouseDriver.y / cellHeight;
    mouseDriver.pressedSincePoll |= (buttons | pressed) & ~before;
    mouseDriver.buttons = buttons;
    mouseDriver.x = x;
    mouseDriver.y = y;
    if (buttons != before || (pressed & ~before & ~buttons)) return MouseChange::buttons;
    if (mouseDriver.x / cellWidth != beforeCol || mouseDriver.y / cellHeight != beforeRow) return MouseChange::moved;
    return MouseChange::none;
}

void mouseDropClicksUnseen() { mouseDriver.pressedSincePoll &= mouseDriver.buttons; }

void mouseSetState(int buttons, int x, int y) {
    mouseDriver.buttons = buttons;
    mouseDriver.pressedSincePoll = 0;
    mouseDriver.x = x;
    mouseDriver.y = y;
}

void mouseHostReleaseAll() {
    mouseDriver.buttons = 0;
    mouseDriver.heldOutside = 0;
}

std::string mouseWheelKey(int notch, int x, int y) {
    if (notch == 0 || !onDisplay(x, y)) return "";
    return keyRefText(KeyRef{notch < 0 ? BaseKey::up : BaseKey::down, Modifier::plain, 0});
}

bool mousePointerShown() { return mouseDriver.present && mouseDriver.hideCount == 0; }

void mouseCall(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) {
    switch (ax) {
    case 0:  // reset: pointer hidden, buttons up, in the centre of the screen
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
