// The editor core: start-up, the command loop and the list editing.
#pragma once

#include <cstdint>
#include <string>

#include "core/version.h"

void startEditor();
void buildCatalog();
void runCommandLoop();
void dispatchExtendedKey(uint8_t scanCode);
void dispatchKeyText(const std::string& keyText);
void placeLevel();
void insertEntry();
void deleteEntry();

// The program's name, for --version and the messages; its version is in
// core/version.h.
inline constexpr const char* programName = "msnedit";
