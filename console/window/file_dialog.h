// The system's own dialogs for Open and Save As, shown beside the window's
// loop, which keeps drawing and answering meanwhile: on Windows the common
// item dialog on a thread of its own; elsewhere the desktop portal's, or the
// desktop's dialog program (zenity, kdialog) as a child process, waited for
// on a thread of its own.
#pragma once

#include <SDL.h>

#include <string>

enum class FileDialogKind { open, saveAs };

// Shows the dialog for the window, in the current folder, the save's name
// suggested (UTF-8). When it is over, an SDL event of type doneEvent comes,
// and fileDialogTake gives its answer. False when this system shows none
// (why then says so); also while one is shown already (why empty).
bool fileDialogStart(FileDialogKind kind, SDL_Window* owner, const std::string& suggestedName, Uint32 doneEvent,
                     std::string& why);
// The answer of the dialog that ended: the chosen path as the system gives
// it (as a dropped file's), "" when it was cancelled or failed (a line on
// stderr then says why) or when, found out late, this system shows none
// (why then says so). False when no answer waits.
bool fileDialogTake(FileDialogKind& kind, std::string& path, std::string& why);
// The window goes: a dialog still shown goes with it.
void fileDialogEnd();

// For the system's part: the answer of the dialog that ended, handed over
// from any thread.
void fileDialogAnswer(FileDialogKind kind, const std::string& path, Uint32 doneEvent, const std::string& why = "");
