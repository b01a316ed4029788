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
    int pressed = 0;  // a host report: the buttons that went down in it
    HostEvent::Kind kind = HostEvent::keyPressed;
    int endStatus = 0;  // not 0: the program ends here with it
};

// The whole back end, reset as a whole by headlessReset: a test's script is
// set up before the editor opens the display.
struct HeadlessState {
    std::deque<Step> script;
    std::deque<SaveAnswer> answers;  // what the next questions are answered
    int questionsAsked = 0;
    bool mouseAvailable = false;  // what the next mouse reset finds
    Step atReset;                 // the mouse as that reset finds it
    std::function<void(KeyWait)> onRead;
};

HeadlessState headless;

}  // namespace

void headlessReset() {
    headless = HeadlessState{};
    resetDisplayModel();
    resetMouseDriver();
}

void headlessMouseAvailable(bool present) { headless.mouseAvailable = present; }

void headlessMouseAtReset(int buttons, int x, int y) { headless.atReset = Step{"", true, buttons, x, y}; }

void headlessKey(const std::string& key) { headless.script.push_back(Step{key}); }

void headlessKeys(const std::string& text) {
    for (char ch : text) headlessKey(std::string(1, ch));
}

void headlessMouse(int buttons, int x, int y, const std::string& key) {
    headless.script.push_back(Step{key, true, buttons, x, y});
}

void headlessMouseReport(int buttons, int pressed, int x, int y) {
    Step step;
    step.kind = HostEvent::mouseReport;
    step.buttons = buttons;
    step.pressed = pressed;
    step.x = x;
    step.y = y;
    headless.script.push_back(step);
}

void headlessClose() {
    Step step;
    step.kind = HostEvent::closeRequest;
    headless.script.push_back(step);
}

void headlessDrop(const std::string& path, bool saveAs) {
    Step step;
    step.kind = saveAs ? HostEvent::saveAsChosen : HostEvent::fileDropped;
    step.key = path;
    headless.script.push_back(step);
}

void headlessEnd(int status) {
    Step step;
    step.endStatus = status;
    headless.script.push_back(step);
}

void headlessAnswer(SaveAnswer answer) { headless.answers.push_back(answer); }

int headlessQuestionsAsked() { return headless.questionsAsked; }

void headlessOnRead(std::function<void(KeyWait)> hook) { headless.onRead = std::move(hook); }

int headlessStepsLeft() { return static_cast<int>(headless.script.size()); }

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
    if (headless.onRead) headless.onRead(wait);
    if (deadline && mouseDriver.buttons == 0) return HostEvent{};
    if (headless.script.empty()) throw ProgramEnd{scriptEnded, ""};
    Step step = headless.script.front();
    headless.script.pop_front();
    // The script says what the driver reports from now on, whatever the
    // held-button schedule would make of it.
    if (step.mouse && mouseDriver.present) mouseSetState(step.buttons, step.x, step.y);
    if (step.endStatus != 0) throw ProgramEnd{step.endStatus, ""};
    HostEvent event;
    event.kind = step.kind;
    event.key = step.key;
    if (step.kind == HostEvent::mouseReport) {
        event.buttons = step.buttons;
        event.pressed = step.pressed;
        event.x = step.x;
        event.y = step.y;
    }
    return event;
}

SaveAnswer backendAskToSave(const std::string&) {
    ++headless.questionsAsked;
    if (headless.answers.empty()) throw ProgramEnd{scriptEnded, ""};
    SaveAnswer answer = headless.answers.front();
    headless.answers.pop_front();
    return answer;
}

bool backendMouseEnable() {
    if (headless.mouseAvailable && headless.atReset.mouse) {
        mouseSetState(headless.atReset.buttons, headless.atReset.x, headless.atReset.y);
    }
    return headless.mouseAvailable;
}

void backendRepaintAll() {}

bool standardErrorOnDisplay() { return false; }
