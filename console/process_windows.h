// The process layer's parts that only Windows has (process.h is what every
// system has).
#pragma once

#include "console/process.h"

// The file that the crash path removes: the temporary file of a save in
// progress, never anything holding old content; nullptr for none. The path,
// in UTF-16 as the system takes it, is copied, so that the handler needs no
// allocation.
void setCrashRemoval(const wchar_t* path);
