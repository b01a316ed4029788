// The seam between the console and what presents it. Exactly one back end is
// linked into a program: the terminal's, or the headless one of the tests.
#pragma once

#include <string>

#include "console/console.h"

void backendOpen();     // take over the display; the model is blank
void backendClose();    // give it back as it was; harmless when repeated or never opened
void backendPresent();  // show what changed in the model
// The next key text. With KeyWait::none it answers at once; otherwise it may
// wait for input (up to the held-button pass period while a button is down).
// Entries ask with KeyWait::idle too. May throw ProgramEnd (a signal, a hang-up,
// the end of a test script).
std::string backendReadKey(KeyWait wait);
// Mouse driver reset: true when the host can report the mouse; reporting is
// then on, and host reports go to mouseHostReport.
bool backendMouseEnable();
