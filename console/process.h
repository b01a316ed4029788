// The process layer: the signals and ways out that every back end shares,
// and the start of a program installed beside this one. One table (in the
// implementation for each operating system) says which signals end the
// program, which are ignored and which take the crash path:
//   end     SIGTERM, SIGHUP, SIGINT, SIGQUIT unless the caller ignores them
//           (nohup); SIGALRM, SIGUSR1, SIGUSR2, the real-time signals and the
//           others whose default would end the program, while at their
//           default (a handler of the caller's own stays). Their handler
//           only notes the first to come and wakes the wait; it restarts
//           nothing it interrupts, so that a read or an open that blocks
//           returns and checkInterrupt ends the program with
//           128 + N. A save in progress never asks, and completes.
//   ignore  SIGPIPE, SIGXFSZ: the write fails with its error instead, and
//           the failure is reported as any other.
//   crash   SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS: the
//           crash work (putting the terminal back), the removal of the file
//           that a save was writing, then the signal takes its course.
// On a terminal the stop, continue and resize signals are taken as well
// (processTakeTerminalSignals), and come in only while the back end waits.
#pragma once

#include <string>

// Every way out of the program goes through this: main catches it, gives the
// terminal back and exits with the status.
struct ProgramEnd {
    int status;
    std::string message;  // printed on stderr once the terminal is restored
};

// Takes the signals, as above; gives them back as they were. Both harmless
// when repeated, or when never started.
void processStart();
void processStop();
// The first end signal to come and not yet acted on, or 0.
int pendingEndSignal();
// Ends the program (ProgramEnd, 128 + N) when end signal N has come: for
// work that may take long or block, such as reading a file.
inline void checkInterrupt() {
    if (int sig = pendingEndSignal()) throw ProgramEnd{128 + sig, ""};
}
// The file that the crash path removes (setCrashRemoval) is named in the
// system's own form: process_posix.h, process_windows.h.
// Async-signal-safe work the crash path does first, such as writing a
// terminal's reset bytes; nullptr for none.
void setCrashWork(void (*work)());
// Async-signal-safe work the crash path does after that on an abort (one
// that a library raises, where memory is still sound), such as writing a
// file made ready in advance; nullptr for none.
void setAbortWork(void (*work)());
// In the calling thread, and in every thread it starts meanwhile: the end
// signals wait (true) or come in (false). Threads of a library started while
// they wait leave them to the main thread, where they cut blocking work short.
void processHoldSignals(bool hold);
// Blocks until a signal has come since the last wake-up, then takes the
// wake-up: for a thread that passes it on to an event loop.
void waitForWake();

// Standard output and error where a program has none of its own (on Windows
// a program without a console, started from one): those of the console it
// was started from, if any, whose Ctrl+C and Ctrl+Break then reach it too.
// Elsewhere nothing to do.
void processUseParentConsole();

// Runs the program of that name installed in this program's own directory,
// with these arguments (argv[0] becomes its path). Returns only on failure,
// with the exit status to use after printing the reason, which errno gives:
// 127 when there is no such program there, 126 when it cannot be run.
int startProgramBeside(const char* name, char** argv);

// A back end on a terminal: Ctrl+Z (SIGTSTP, unless ignored), the continue
// after any stop (SIGCONT), and resizes (SIGWINCH), blocked except in the
// wait (processWaitMask).
void processTakeTerminalSignals();
bool takeStopRequest();
bool takeContinued();  // continued after a stop: the terminal's modes and screen are to be set again
bool takeResizeRequest();
void stopProcess();  // stops as SIGTSTP would, until continued; the continue is taken with it
