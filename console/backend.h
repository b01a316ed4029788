// The seam between the console and what presents it. Exactly one back end is
// linked into a program: the terminal's, or the headless one of the tests.
#pragma once

#include <string>

#include "console/console.h"

void backendOpen();     // take over the display; the model is blank
void backendClose();    // give it back as it was; harmless when repeated or never opened
void backendPresent();  // show what changed in the model
// The next key text, or "" for a pass without a key. Presents the model
// first. KeyWait (console.h) says how long it may wait: with a mouse button
// held, both pass and idle wait for the next held-button pass (press, then an
// initial delay, then a repeat interval), woken early only by a key, a press,
// a release or a focus-out; with no button held, pass answers at once and
// idle waits without limit. Mouse reports go to mouseHostReport; a motion
// with no button held wakes an idle wait (the pointer cell is on screen).
// May throw ProgramEnd (a signal, a hang-up, the end of a test script).
std::string backendReadKey(KeyWait wait);
// Mouse driver reset: true when the host can report the mouse; reporting is
// then on, and host reports go to mouseHostReport.
bool backendMouseEnable();
// The end signal that has come and not yet been acted on (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT), or 0: long work outside the waits asks here.
int backendPendingSignal();
