// The terminal back end's parts, and the door its tests come in by.
#pragma once

#include <string>

// Opens the back end on a terminal of this type that is read from inFd and
// written to outFd; backendOpen does it with TERM and the standard streams.
// Throws ProgramEnd when the type is unknown or cannot show a full screen.
void terminalOpen(const char* termName, int inFd, int outFd);

// What stands in the way of a full screen on this terminal type: "" for
// nothing, else the reason (terminfo.cpp).
std::string terminalTypeProblem(const char* termName, int fd);

// The presenter (presenter.cpp): the model's cells as curses cells.
void setUpPresenter(bool unicode);
void presentModel();
// The next presentation redraws everything, also what ncurses thinks is shown.
void repaintEverything();
void showSizeNotice(int height, int width);
