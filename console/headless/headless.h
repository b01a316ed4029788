// The headless back end: a script that tests feed pass by pass. Each step is
// what has happened by the time the program next waits for input: a key text,
// and optionally the mouse status the driver reports from then on. A pass
// that is due at once with no button held finds nothing new and takes no
// step; with a button held every pass takes one, as each waits for the next
// held-button pass. Entry lines take their keys from the same script. When
// the script runs out, the program ends with scriptEnded.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"

constexpr int scriptEnded = -100;

void headlessReset();                       // empty script, no mouse, blank model
void headlessMouseAvailable(bool present);  // what the next mouse reset finds
// A mouse reset that finds these buttons already down at this pixel position.
void headlessMouseAtReset(int buttons, int x, int y);
void headlessKey(const std::string& key);    // one step: this key text ("" for none)
void headlessKeys(const std::string& text);  // one step per byte
// One step: the mouse has these buttons down at this pixel position.
void headlessMouse(int buttons, int x, int y, const std::string& key = "");
// One step: a report as a host sends it (the buttons down now, those that
// went down in it), taken by the driver as the back ends' reports are.
void headlessMouseReport(int buttons, int pressed, int x, int y);
// One step: the window's close request; and a file dropped on it (or
// chosen in its Save As dialog).
void headlessClose();
void headlessDrop(const std::string& path, bool saveAs = false);
// One step: the program ends with this status, as a signal (128 + N) ends it.
void headlessEnd(int status);
// The answers the question before unsaved changes are lost gets, in turn;
// with none left the script has ended. How often it was asked.
void headlessAnswer(SaveAnswer answer);
int headlessQuestionsAsked();
int headlessStepsLeft();
// Called on every read, before a step is taken: long runs feed their steps
// from here and check the state between passes.
void headlessOnRead(std::function<void(KeyWait)> hook);
