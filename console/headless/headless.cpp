#include "console/headless/headless.h"

#include <deque>

#include "console/backend.h"
#include "console/display.h"
#include "console/mouse_driver.h"

namespace {

struct Step {
    std::string key;
    bool mouse = false;
    int buttons = 0;
    int x = 0;
    int y = 0;
};

std::deque<Step> script;
bool mouseAvailable = false;
Step atReset;
std::function<void(KeyWait)> onRead;

}  // namespace

void headlessReset() {
    script.clear();
    mouseAvailable = false;
    atReset = Step{};
    onRead = nullptr;
    resetDisplayModel();
    resetMouseDriver();
}

void headlessMouseAvailable(bool present) { mouseAvailable = present; }

void headlessMouseAtReset(int buttons, int x, int y) { atReset = Step{"", true, buttons, x, y}; }

void headlessKey(const std::string& key) { script.push_back(Step{key}); }

void headlessKeys(const std::string& text) {
    for (char ch : text) headlessKey(std::string(1, ch));
}

void headlessMouse(int buttons, int x, int y, const std::string& key) {
    script.push_back(Step{key, true, buttons, x, y});
}

void headlessOnRead(std::function<void(KeyWait)> hook) { onRead = std::move(hook); }

int headlessStepsLeft() { return static_cast<int>(script.size()); }

void backendOpen() {}

void backendClose() {}

void backendPresent() {
    display.rowChanged.fill(false);
    display.cursorChanged = false;
}

HostEvent backendWaitEvent(KeyWait wait, std::optional<TimePoint> deadline) {
    backendPresent();
    // A pass due at once finds nothing new unless a button is held: then
    // every pass waits for the next held-button pass, and takes a step.
    if (onRead) onRead(wait);
    if (deadline && mouseDriver.buttons == 0) return HostEvent{};
    if (script.empty()) throw ProgramEnd{scriptEnded, ""};
    Step step = script.front();
    script.pop_front();
    // The script says what the driver reports from now on, whatever the
    // held-button schedule would make of it.
    if (step.mouse && mouseDriver.present) {
        mouseDriver.buttons = step.buttons;
        mouseDriver.pressedSincePoll = 0;
        mouseDriver.x = step.x;
        mouseDriver.y = step.y;
    }
    HostEvent event;
    event.kind = HostEvent::keyPressed;
    event.key = step.key;
    return event;
}

bool backendMouseEnable() {
    if (mouseAvailable && atReset.mouse) {
        mouseDriver.buttons = atReset.buttons;
        mouseDriver.x = atReset.x;
        mouseDriver.y = atReset.y;
    }
    return mouseAvailable;
}

int backendPendingSignal() { return 0; }
