// The process layer's parts that only POSIX systems have (process.h is what
// every system has).
#pragma once

#include <signal.h>

#include "console/process.h"

// The file that the crash path removes: the temporary file of a save in
// progress, never anything holding old content; nullptr for none. The path
// is copied, so that the handler needs no allocation.
void setCrashRemoval(const char* path);

// Readable once a signal has come: a wait watches it beside its input, and
// takes it with takeWake.
int processWakeFd();
void takeWake();
// The mask to wait with: the caller's, with every signal taken let in.
const sigset_t* processWaitMask();
// Around a call that may block on this thread (a read, an open), which an
// end signal cuts short: begun before the caller's last look at the signal
// (checkInterrupt), ended once the call returns. A signal that comes after
// that look but before the call began, which would cut nothing short, is
// sent to the thread again until the call returns.
void beginBlockingCall();
void endBlockingCall();
