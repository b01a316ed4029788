// The seam between the console and what presents it. Exactly one back end is
// linked into a program: the terminal's, the window's, or the headless one of
// the tests. A back end opens and closes the display, presents the model, and
// waits for the next thing that happens; the console does the rest (the
// held-button schedule, the mouse driver, the key texts' meaning).
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "console/hold_schedule.h"

void backendOpen();     // take over the display; the model is blank
void backendClose();    // give it back as it was; harmless when repeated or never opened
void backendPresent();  // show what changed in the model

struct HostEvent {
    enum Kind {
        timedOut,      // the deadline passed
        keyPressed,    // a key text (PC vocabulary); "" only from a test script
        mouseReport,   // the mouse's state after a report
        focusLost,     // releases made elsewhere never come
        closeRequest,  // the user closed the program's window
        fileDropped,   // a file was dropped on the window: key holds its path
    };
    Kind kind = timedOut;
    std::string key;
    int buttons = 0;  // mouse: down now, 1 left, 2 right, 4 middle
    int pressed = 0;  // mouse: went down in this report, even if up again already
    int x = 0;        // mouse: the pointer in display pixels
    int y = 0;
};

// Presents what changed, then waits for the next event until the deadline,
// or without limit when there is none; wait says what the program waits for. Resizes, exposures and the like are
// the back end's own business. May throw ProgramEnd (a signal, a hang-up,
// the end of a test script).
HostEvent backendWaitEvent(KeyWait wait, std::optional<TimePoint> deadline);

// Mouse driver reset: true when the host can report the mouse; reports then
// come as mouse events.
bool backendMouseEnable();
// The end signal that has come and not yet been acted on (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT), or 0: long work outside the waits asks here.
int backendPendingSignal();

// The question before unsaved changes are lost, shown over the picture and
// answered there (a window); the display model is left as it was.
SaveAnswer backendAskToSave(const std::string& documentName);

// The console's own: the question's Save through the program's save (true
// when saved), and a dropped file kept until the program takes it.
bool saveForClose();
void noteDroppedFile(const std::string& path);
