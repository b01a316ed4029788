// Placeholder terminal back end: presents nothing and reads no keys.
// NOTE for the implementer: the KeyWait modes are pass / idle / entry; read
// console/console.h and console/backend.h for the held-button schedule.
#include "console/backend.h"

void backendOpen() {}
void backendClose() {}
void backendPresent() {}
std::string backendReadKey(KeyWait) { throw ProgramEnd{0, ""}; }
bool backendMouseEnable() { return false; }
