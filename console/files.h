// The file layer: what the editor needs of a DOS-style, case-blind file
// system, on top of a case-sensitive one. It knows nothing of the editor.
#pragma once

#include <string>

// Directory search in the current directory: names matching the pattern
// ("*" and "?" wildcards, letter case ignored), ordinary files only (no
// directories, no hidden files), sorted by name. First, then next, one name
// per call; "" when none is left.
std::string findFirstFile(const std::string& pattern);
std::string findNextFile();
