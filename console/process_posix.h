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
