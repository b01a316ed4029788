// Decoding what a terminal sends: the key codes and characters that ncurses
// hands over, and the escape sequences that it leaves undecoded, become key
// texts and mouse reports. Plain functions over plain state, so tests and the
// fuzzer drive them without a terminal.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/mouse_driver.h"
#include "console/pc_keys.h"

// One unit of input as ncurses hands it over.
struct TermInput {
    enum Kind { none, character, keyCode };
    Kind kind = none;
    int value = 0;  // the character's code point, or the key code
};

// The buttons that went down and up in one report, or a notch of the wheel,
// and the cell under the pointer (terminal cells from 1).
struct MouseReport {
    int pressed = 0;  // PC bits: 1 left, 2 right, 4 middle
    int released = 0;
    int col = 1;
    int row = 1;
    int wheel = 0;  // -1 up (away from the user), 1 down; the buttons then say nothing
};

struct TermEvent {
    enum Kind {
        nothing,      // swallowed, or part of a sequence
        keyText,      // key holds the key text
        mouseReport,  // mouse holds the report
        cursesMouse,  // ncurses has a report: ask getmouse
        resize,
        focusIn,
        focusOut,
    };
    Kind kind = nothing;
    std::string key;
    MouseReport mouse;
};

// Where an escape sequence stands between two inputs.
struct InputParser {
    enum State { ground, escape, csi, ss3, x10 };
    State state = ground;
    std::string params;  // parameter and intermediate bytes of a CSI or SS3
    int x10Values[3] = {};
    int x10Count = 0;
};

TermEvent parseInput(InputParser& parser, TermInput input);
// Nothing more came within parserWaitMs: a pending Esc stands alone, the rest
// of an unfinished sequence is dropped.
TermEvent parserTimeout(InputParser& parser);
// How long the rest of a pending sequence may take to arrive (ms); -1 when
// nothing is pending.
int parserWaitMs(const InputParser& parser);

// The xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...) as a PC variant.
Modifier modifierFromParameter(int parameter);
// What a key code means: those bound at run time for this terminal first,
// then ncurses' standard codes. mod none: not a key of ours.
KeyRef keyCodeRef(int code);
void bindKeyCode(int code, KeyRef ref);
void clearKeyBindings();

// Terminfo's extended key names with PC variants (kLFT5 and the like).
std::vector<std::pair<std::string, KeyRef>> extendedKeyNames();
// Sequences that terminals send for these keys, to bind where the terminal's
// description lacks them.
std::vector<std::pair<std::string, KeyRef>> fallbackKeySequences();

// An ncurses mouse event as a report; false for one that means nothing here.
// bstate holds ncurses' mmask_t bits; col and row from 1.
bool mouseFromCurses(unsigned long bstate, int col, int row, MouseReport& report);

// The host's buttons and pointer as reports left them.
struct HostMouse {
    int buttons = 0;  // PC bits
    int col = 1;
    int row = 1;
};
// Applies a report; says what it changed, the buttons before the cell.
MouseChange applyMouseReport(HostMouse& host, const MouseReport& report);
