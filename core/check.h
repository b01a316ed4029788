// msnedit --check: mission files checked without the editor's screen.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Reads each mission file (a folder: every .msn file in it, by name), each
// path as the system gives it, and prints to out one line for
// each finding: "FILE:LINE: error: ..." for what would not play or what the
// editor reads otherwise than the file says, "FILE:LINE: warning: ..." for
// what plays here but may not elsewhere, or what a save would change (LINE
// 0 where no line is to blame). Nothing for a clean mission. Returns the exit
// status: 1 when an error was found, or with strict a warning; else 0.
int checkMissions(const std::vector<std::string>& paths, bool strict, std::FILE* out);
