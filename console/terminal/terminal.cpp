// Placeholder terminal back end: presents nothing and reads no keys.
#include "console/backend.h"

void backendOpen() {}
void backendClose() {}
void backendPresent() {}
std::string backendReadKey(KeyWait) { throw ProgramEnd{0, ""}; }
bool backendMouseEnable() { return false; }
