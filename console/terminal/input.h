// Decoding what a terminal sends: its bytes, as ncurses hands them over
// undecoded, become key texts and mouse reports. Plain functions over plain
// bytes, so tests and the fuzzer drive them without a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/mouse_driver.h"
#include "console/pc_keys.h"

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

// One step over the bytes that have come from the terminal: how many it
// takes and what they mean. used 0: they begin a sequence that the bytes to
// come may complete; decode again when more have come, or with expired once
// decodeWaitMs has passed without any.
struct DecodeStep {
    size_t used = 0;
    TermEvent event;  // nothing: swallowed (an unknown sequence, an undecodable byte)
};

// What one step leaves for the next: a control string (OSC, DCS, APC, PM,
// SOS) or a sequence too long to keep, whose start has been taken and whose
// rest is swallowed as it comes, whatever its length; nothing of it is kept.
struct DecoderState {
    enum Mode { ground, controlString, overlongSequence };
    Mode mode = ground;
    bool belEnds = false;  // an OSC, which BEL ends as well as ST
};

// The bytes are read in one pass, in the order tmux reads them: mouse
// reports (SGR, and the legacy form whose coordinate bytes run up to 255),
// then the key sequences of the table, control strings and other escape
// sequences (swallowed whole), Esc with a key (its Alt variant), and
// characters last: UTF-8 through the one strict reader, or under another
// character set each byte as the code page's. An undecodable byte goes
// alone; what follows it counts. A control string ends at ST (Esc \), an
// OSC also at BEL, any string at CAN or SUB; an Esc that starts anything
// else drops it and counts. A raw 0x9C ends nothing: in UTF-8 it is a
// continuation byte.
// expired: no more bytes are coming, so nothing waits and a sequence begun
// counts for what it holds (a lone Esc is the Esc key); a control string
// still open is dropped.
DecodeStep decodeBytes(DecoderState& state, std::string_view bytes, bool expired, bool utf8);
// How long the rest of a sequence begun may take to arrive (ms), -1 for
// nothing begun: the Esc delay after a lone Esc, so that Esc and the key
// after it stay two keys; after anything else begun (Esc [, Esc O, a
// control string, a character's first byte) as long as a slow link needs.
int decodeWaitMs(const DecoderState& state, std::string_view pending, int escDelay);
constexpr int sequenceWaitMs = 500;

// The table of key sequences for this terminal: each sequence with its key,
// the first of equal sequences counting, so the terminal's own come first.
// Only sequences of Esc and more are taken; single bytes are characters.
void setKeySequences(std::vector<std::pair<std::string, KeyRef>> sequences);
// The key capabilities of terminfo with their PC variants: the standard
// names (kcuu1, kf13, ...) and the extended ones (kLFT5 and the like).
std::vector<std::pair<std::string, KeyRef>> terminfoKeyNames();
// Sequences that terminals send for these keys, for where the terminal's
// description lacks them.
std::vector<std::pair<std::string, KeyRef>> fallbackKeySequences();
// The same, after those already in the table.
void addFallbackKeySequences(std::vector<std::pair<std::string, KeyRef>>& sequences);
// The codes that ncurses still hands over itself: KEY_RESIZE, and KEY_MOUSE
// for the Linux console's mouse (gpm).
TermEvent keyCodeEvent(int code);

// The xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...) as a PC variant.
Modifier modifierFromParameter(int parameter);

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
