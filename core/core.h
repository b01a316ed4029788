// The editor core: start-up, the command loop and the list editing.
#pragma once

#include <cstdint>
#include <string>

void startEditor();
void buildCatalog();
void runCommandLoop();
void dispatchExtendedKey(uint8_t scanCode);
void dispatchKeyText(const std::string& keyText);
void placeLevel();
void insertEntry();
void deleteEntry();

// The program's name and version, for --version and the README.
inline constexpr const char* programName = "msnedit";
inline constexpr const char* programVersion = "1.1.0";
