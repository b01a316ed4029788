// The terminal back end's parts, and the door its tests come in by.
#pragma once

#include <signal.h>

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

// Signals (signals.cpp). The end signals come in at any moment, without
// restarting what they interrupt; stop and resize requests only while the
// back end waits for input.
void installSignalHandlers(int ttyFd, int outFd);
// What a crash handler writes before it gives the signal back.
void setCrashReset(const std::string& bytes);
void restoreSignalHandlers();
int pendingEndSignal();  // the first end signal to come (SIGTERM, SIGUSR1, ...); 0 for none
// Held from the check of the flags until the wait lets them in, so that none
// comes in between and goes unseen until the next input.
void holdEndSignals(bool hold);
bool takeSuspendRequest();
bool takeResizeRequest();
const sigset_t* waitSignalMask();  // the mask to wait with
void stopForSuspend();             // stops the process as SIGTSTP would, until SIGCONT
