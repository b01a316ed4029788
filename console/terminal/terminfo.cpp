// The terminal type's description, looked at on its own before ncurses
// starts: a failed newterm leaves memory behind, and the sanitizers count it.
// Kept apart because term.h defines capability names as macros.
#include <curses.h>
#include <term.h>

#include "console/terminal/terminal.h"

std::string terminalTypeProblem(const char* termName, int fd) {
    int found = 0;
    if (setupterm(termName, fd, &found) != OK) return "unknown terminal type";
    const char* cursorAddress = tigetstr("cup");
    bool addressable = cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    return addressable ? "" : "this terminal cannot show a full screen";
}
