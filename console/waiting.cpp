// Between passes: the next key text, paced. While no button is held a pass
// that is due answers at once and an idle loop sleeps until something
// happens; while one is held, passes follow the held-button schedule.
#include "console/backend.h"
#include "console/mouse_driver.h"

namespace {

HoldSchedule hold;

std::optional<TimePoint> deadlineFor(KeyWait wait) {
    if (wait == KeyWait::entry) return std::nullopt;
    if (mouseDriver.buttons != 0) return hold.nextPass;
    if (wait == KeyWait::pass) return consoleNow();
    return std::nullopt;
}

}  // namespace

std::string readKey(KeyWait wait) {
    for (;;) {
        HostEvent event = backendWaitEvent(wait, deadlineFor(wait));
        switch (event.kind) {
        case HostEvent::timedOut:
            if (wait == KeyWait::entry) break;
            if (mouseDriver.buttons != 0) {
                if (holdPassDue(hold, consoleNow())) return "";
                break;
            }
            if (wait == KeyWait::pass) return "";
            break;
        case HostEvent::keyPressed: return event.key;
        case HostEvent::mouseReport: {
            if (!mouseDriver.present) break;
            MouseChange change = mouseHostReport(event.buttons, event.pressed, event.x, event.y);
            if (wait == KeyWait::entry) mouseDropClicksUnseen();
            if (change == MouseChange::buttons) {
                holdRestart(hold, consoleNow());
                if (wait != KeyWait::entry) return "";
            }
            // With no button held the pointer's cell is on screen ("Mouse X:");
            // motion while held waits for the next held-button pass, so that a
            // quick click acts once even when the pointer slips a row.
            if (change == MouseChange::moved && mouseDriver.buttons == 0 && wait != KeyWait::entry) return "";
            break;
        }
        case HostEvent::focusLost:
            if (mouseDriver.buttons != 0) {
                mouseHostReleaseAll();
                if (wait == KeyWait::entry) mouseDropClicksUnseen();
                if (wait != KeyWait::entry) return "";
            }
            break;
        case HostEvent::closeRequest:
            // Nothing to lose, or the question's Save or Don't Save: the
            // end, as Q. Cancel and a failed save go back to what waited.
            // Text typed into an entry line is unsaved work too: Save
            // takes it as Enter would, and saves once its command is done.
            if (!documentChanged() && openEntryText().empty()) endProgram(0);
            switch (askToSaveChanges()) {
            case SaveAnswer::save:
                if (wait == KeyWait::entry && !openEntryText().empty()) {
                    saveAfterEntry();
                    return "\r";
                }
                if (saveForClose()) endProgram(0);
                break;
            case SaveAnswer::discard: endProgram(0);
            case SaveAnswer::cancel: break;
            }
            // A failed save's report redrew the screen: a pass lays it out again.
            if (wait != KeyWait::entry) return "";
            break;
        case HostEvent::fileDropped:
            // Taken by the program at its next pass; an entry line finishes first.
            noteDroppedFile(event.key);
            if (wait != KeyWait::entry) return "";
            break;
        case HostEvent::saveAsChosen:
            noteSaveAsFile(event.key);
            if (wait != KeyWait::entry) return "";
            break;
        }
    }
}
