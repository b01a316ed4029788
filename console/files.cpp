// Placeholder listing until the file layer lands: no files.
#include "console/files.h"

std::string findFirstFile(const std::string&) { return ""; }
std::string findNextFile() { return ""; }
