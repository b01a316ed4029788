// The seam between the console and what presents it. Exactly one back end is
// linked into a program: the terminal's, the window's, or the headless one of
// the tests. A back end opens and closes the display, presents the model, and
// waits for the next thing that happens; the console does the rest (the
// held-button schedule, the mouse driver, the key texts' meaning).
//
// What every back end of a real program promises (the headless one, a script
// inside a test program, takes no signals):
// - Signals: it takes them from the process layer (console/process.h) as it
//   opens, before any library it uses starts, and gives them back as it
//   closes. It installs no handler of its own, and lets no library do so.
// - End signals: they come in on the main thread at any moment, so that a
//   read or an open that blocks there returns and checkInterrupt ends the
//   program. Threads of its libraries are started with them blocked
//   (processHoldSignals). Its wait ends with ProgramEnd{128 + N} when end
//   signal N has come, also one that came before the wait began (it watches
//   the process layer's wake-up).
// - Blocking work (reading a file) happens only on the main thread, and asks
//   checkInterrupt whenever a call returns cut short; a save asks nothing,
//   and completes before the signal acts.
// - Exit statuses: 0 after Q or a close request; 1 when the display cannot be
//   opened or a failure at start-up was reported (the message in
//   ProgramEnd); 128 + N after signal N, and 128 + SIGHUP when the terminal
//   or the display goes away. backendClose puts the terminal back (or closes
//   the window) before main prints any message; a crash puts the terminal
//   back through the crash work (setCrashWork) and dies of its signal.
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
        fileDropped,   // a file was dropped on the window (or chosen to open): key holds its path
        saveAsChosen,  // a file was chosen to save the document as: key holds its path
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
// The next presentation sends every cell, whatever the host shows now.
void backendRepaintAll();

// The question before unsaved changes are lost, shown over the picture and
// answered there (a window); the display model is left as it was.
SaveAnswer backendAskToSave(const std::string& documentName);

// The console's own: the question's Save through the program's save (true
// when saved), and a dropped file kept until the program takes it.
bool saveForClose();
void noteDroppedFile(const std::string& path);
void noteSaveAsFile(const std::string& path);
