// The terminal back end: ncurses shows the display model and reads the
// keyboard and the mouse, and the program waits here between passes: without
// limit while nothing happens, paced while a mouse button is held.
#include "console/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "console/backend.h"
#include "console/display.h"
#include "console/mouse_driver.h"
#include "console/terminal/input.h"

namespace {

// Press, release and every motion (1002 where a terminal lacks 1003), in the
// SGR form where the terminal has it, and focus reports.
constexpr char mouseModesOn[] = "\x1b[?1002h\x1b[?1003h\x1b[?1006h\x1b[?1004h";
constexpr char mouseModesOff[] = "\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1000l\x1b[?1004l";
// The keypad as on the PC: digits with Num Lock on, the cursor keys without.
constexpr char numericKeypad[] = "\x1b>";
// Codes for the fallback key sequences, above any that ncurses hands out.
constexpr int firstFallbackCode = 0x7000;

SCREEN* terminalScreen = nullptr;
FILE* inFile = nullptr;
FILE* outFile = nullptr;
int inFd = -1;
int outFd = -1;
bool mouseOn = false;
bool tooSmall = false;
InputParser parser;
HostMouse host;
// What leaving the terminal sends after ncurses is done: where the terminal
// has no alternate screen, the editor's last screen is cleared away.
std::string leaveBytes;

enum class Read { got, timedOut, interrupted, hungUp };

void writeRaw(const char* bytes) {
    size_t length = std::strlen(bytes);
    while (length > 0) {
        ssize_t n = write(outFd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

std::string printable(const char* text) {
    std::string out;
    for (const char* p = text; *p && out.size() < 64; ++p) out += *p >= 0x20 && *p < 0x7F ? *p : '?';
    return out;
}

bool hasCapability(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1);
}

// A capability as bytes to send, less its padding, which no terminal of today needs.
std::string capability(const char* name) {
    std::string bytes;
    if (!hasCapability(name)) return bytes;
    for (const char* p = tigetstr(name); *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        bytes += *p;
    }
    return bytes;
}

// Without an alternate screen the editor's last screen would stay behind the
// shell's prompt: it is cleared, in the terminal's own colours.
std::string leavingBytes() {
    if (!capability("smcup").empty()) return "";
    std::string bytes = capability("sgr0") + capability("op");
    std::string clear = capability("clear");
    return bytes + (clear.empty() ? capability("home") + capability("ed") : clear);
}

// What puts the terminal back after a crash, made ready in advance.
std::string crashResetBytes() {
    std::string bytes = mouseModesOff;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) bytes += capability(name);
    return bytes + leaveBytes;
}

// A size that the terminal does not know (0), as a serial line gives it:
// LINES or COLUMNS where the user has set them, else the screen's.
int sizeNotKnown(const char* name, int screen) {
    const char* value = std::getenv(name);
    char* end = nullptr;
    long given = value ? std::strtol(value, &end, 10) : 0;
    return value && *value && *end == 0 && given > 0 && given <= 0xFFFF ? static_cast<int>(given) : screen;
}

// The terminal's size as it says.
void terminalSize(int& lines, int& cols) {
    winsize size{};
    if (ioctl(outFd, TIOCGWINSZ, &size) != 0 && ioctl(inFd, TIOCGWINSZ, &size) != 0) size = winsize{};
    lines = size.ws_row == 0 ? sizeNotKnown("LINES", screenRows) : size.ws_row;
    cols = size.ws_col == 0 ? sizeNotKnown("COLUMNS", screenCols) : size.ws_col;
}

// The size ncurses is told of: no more than the screen, so that its memory
// stays that of 80 x 25 and no size overflows its 16-bit counts. A wider
// terminal gets one column more, never drawn: ncurses then never writes the
// last column it knows of, where it would have to guess where the cursor
// goes, nor erases a row's end with the screen's colour.
void cursesSize(int lines, int cols, int& cursesLines, int& cursesCols) {
    cursesLines = std::min(lines, screenRows);
    cursesCols = std::min(cols, screenCols + 1);
}

void setUpKeys() {
    clearKeyBindings();
    for (const auto& [name, key] : extendedKeyNames()) {
        // One look-up each: a name the terminal made up is found by a search
        // through all of them.
        const char* sequence = tigetstr(name.c_str());
        if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
        int code = key_defined(sequence);
        if (code > 0) bindKeyCode(code, key);
    }
    int next = firstFallbackCode;
    for (const auto& [sequence, key] : fallbackKeySequences()) {
        int code = key_defined(sequence.c_str());
        if (code > 0) {
            if (keyCodeRef(code).mod == Modifier::none) bindKeyCode(code, key);
        } else if (code == 0 && define_key(sequence.c_str(), next) == OK) {
            bindKeyCode(next++, key);
        }
    }
    // Mouse reports in either form are decoded here: ncurses' own decoding
    // muddles reports that arrive together, and drops what a motion report
    // says about the buttons. Its mouse stays for the Linux console's gpm.
    for (const char* report : {"\x1b[<", "\x1b[M"})
        if (key_defined(report) == KEY_MOUSE) define_key(report, 0);
}

void adaptToSize() {
    int lines = 0, cols = 0;
    terminalSize(lines, cols);
    int cursesLines = 0, cursesCols = 0;
    cursesSize(lines, cols, cursesLines, cursesCols);
    if (cursesLines != LINES || cursesCols != COLS) resize_term(cursesLines, cursesCols);
    if (lines < screenRows || cols < screenCols) {
        // Nothing under the pointer can be seen: no held button acts on.
        if (host.buttons != 0) {
            host.buttons = 0;
            mouseHostReleaseAll();
        }
        tooSmall = true;
        showSizeNotice(lines, cols);
        return;
    }
    tooSmall = false;
    repaintEverything();
}

void suspend() {
    writeRaw(mouseModesOff);
    endwin();
    writeRaw(leaveBytes.c_str());
    stopForSuspend();
    // Continued: ncurses takes its modes back at the next refresh, the rest is ours.
    keypad(stdscr, TRUE);
    repaintEverything();
    doupdate();
    writeRaw(numericKeypad);
    if (mouseOn) writeRaw(mouseModesOn);
    adaptToSize();
    backendPresent();
}

// Ready with nothing waiting: the end of the input if a read says so. A
// byte that came meanwhile goes back to ncurses; readiness with nothing at
// all is let pass after a pause, so that it cannot spin.
bool inputEnded() {
    int flags = fcntl(inFd, F_GETFL);
    if (flags < 0) return false;
    fcntl(inFd, F_SETFL, flags | O_NONBLOCK);
    unsigned char byte = 0;
    ssize_t got = read(inFd, &byte, 1);
    int error = errno;
    fcntl(inFd, F_SETFL, flags);
    if (got == 0) return true;
    if (got == 1) {
        ungetch(byte);
        return false;
    }
    if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) return true;
    timespec pause{0, 10 * 1000000L};
    nanosleep(&pause, nullptr);
    return false;
}

// Characters are put together here from ncurses' bytes: its own wide read
// takes up to a dozen bytes after one it cannot decode and drops them all,
// a key among them. Here only the bytes that begin no character are dropped.
std::string characterBytes;  // a character begun, not yet complete

bool decodeCharacter(TermInput& input) {
    while (!characterBytes.empty()) {
        wchar_t ch = 0;
        mbstate_t state{};
        size_t used = mbrtowc(&ch, characterBytes.data(), characterBytes.size(), &state);
        if (used == static_cast<size_t>(-2)) return false;  // the rest is to come
        if (used == static_cast<size_t>(-1)) {
            characterBytes.erase(0, 1);  // what follows may begin one
            continue;
        }
        characterBytes.erase(0, std::max<size_t>(used, 1));
        input.kind = TermInput::character;
        input.value = static_cast<int>(ch);
        return true;
    }
    return false;
}

// One input from ncurses, waiting up to timeoutMs for it (-1: no limit).
Read readInput(int timeoutMs, TermInput& input) {
    TimePoint deadline = consoleNow() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (decodeCharacter(input)) return Read::got;
        int got = wgetch(stdscr);  // never waits: what ncurses has, or what has arrived
        if (got > 0xFF) {
            characterBytes.clear();  // a key cuts a character short
            input.kind = TermInput::keyCode;
            input.value = got;
            return Read::got;
        }
        if (got != ERR) {
            characterBytes += static_cast<char>(got);
            continue;
        }
        // A character's bytes come in one write: those that have not come
        // with the first of them do not come.
        characterBytes.clear();
        // Also when the time is up: a resize or a stop that waits comes in here.
        int wait = timeoutMs < 0 ? -1 : millisecondsUntil(deadline);
        pollfd ready{inFd, POLLIN, 0};
        timespec span{wait / 1000, (wait % 1000) * 1000000L};
        int n = ppoll(&ready, 1, wait < 0 ? nullptr : &span, waitSignalMask());
        if (n < 0) return errno == EINTR ? Read::interrupted : Read::hungUp;
        if (n == 0) return Read::timedOut;
        // Only the terminal saying so is a hang-up: ncurses also answers ERR
        // after bytes it could not decode, however many of them come.
        if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) return Read::hungUp;
        int waiting = 0;
        if (ioctl(inFd, FIONREAD, &waiting) == 0 && waiting == 0) {
            if (inputEnded()) return Read::hungUp;
            if (wait == 0) return Read::timedOut;
        }
    }
}

// The next event that means something, within timeoutMs.
Read nextEvent(int timeoutMs, TermEvent& event) {
    TimePoint deadline = consoleNow() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int pending = parserWaitMs(parser);
        int wait = pending >= 0 ? pending : timeoutMs < 0 ? -1 : millisecondsUntil(deadline);
        TermInput input;
        Read read = readInput(wait, input);
        if (read == Read::got) {
            event = parseInput(parser, input);
        } else if (read == Read::timedOut && pending >= 0) {
            event = parserTimeout(parser);
        } else {
            return read;
        }
        if (event.kind != TermEvent::nothing) return Read::got;
    }
}

// A report as the state the driver takes: the buttons down after it, those
// that went down in it, and the pointer's cell in display pixels.
HostEvent mouseEvent(const MouseReport& report) {
    applyMouseReport(host, report);
    HostEvent event;
    event.kind = HostEvent::mouseReport;
    event.buttons = host.buttons;
    event.pressed = report.pressed;
    // Beyond the screen on a larger terminal as well: the driver ignores it there.
    event.x = (host.col - 1) * cellWidth;
    event.y = (host.row - 1) * cellHeight;
    return event;
}

// ncurses' own reports (gpm) wait here to be taken one by one, as the
// others are; ncurses queues them newest first.
std::deque<MouseReport> cursesReports;

void queueCursesMouse() {
    MEVENT event;
    std::vector<MouseReport> reports;
    while (reports.size() < 16 && getmouse(&event) == OK) {
        MouseReport report;
        if (mouseFromCurses(event.bstate, event.x + 1, event.y + 1, report)) reports.push_back(report);
    }
    cursesReports.insert(cursesReports.end(), reports.rbegin(), reports.rend());
}

// ncurses takes LINES and COLUMNS before the terminal's own size: it starts
// at no more than the screen, whatever the terminal, and the caller's
// values are put back.
SCREEN* newCursesScreen(const char* termName) {
    int lines = 0, cols = 0, values[2] = {};
    terminalSize(lines, cols);
    cursesSize(lines, cols, values[0], values[1]);
    std::optional<std::string> saved[2];
    const char* names[2] = {"LINES", "COLUMNS"};
    for (int i = 0; i < 2; ++i) {
        if (const char* value = std::getenv(names[i])) saved[i] = value;
        setenv(names[i], std::to_string(values[i]).c_str(), 1);
    }
    SCREEN* screen = newterm(termName, outFile, inFile);
    if (screen) {
        // ncurses 6.4 flushes its output at every cursor movement until the
        // screen has once been left and entered again, as after a
        // suspension: the first full screen took some 70 writes. Done now,
        // before colours start, it costs one exit and entry of the alternate
        // screen; and while LINES and COLUMNS still say the size, since
        // entering again looks at the size anew.
        set_term(screen);
        endwin();
        doupdate();
    }
    for (int i = 0; i < 2; ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
    return screen;
}

int waitMs(std::optional<TimePoint> deadline) { return deadline ? millisecondsUntil(*deadline) : -1; }

}  // namespace

void terminalOpen(const char* termName, int inputFd, int outputFd) {
    if (terminalScreen) return;
    inFd = inputFd;
    outFd = outputFd;
    // The user's character set for ncurses, and nothing else of the locale:
    // numbers keep their decimal point, messages stay in the program's own
    // language, and the other categories would only cost time at each start.
    std::setlocale(LC_CTYPE, "");
    bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::string problem = terminalTypeProblem(termName, outFd);
    if (!problem.empty()) throw ProgramEnd{1, "TERM=" + printable(termName) + ": " + problem};
    // Before ncurses starts, so that it leaves these signals to us.
    installSignalHandlers(inFd, outFd);
    inFile = fdopen(dup(inFd), "r");
    outFile = fdopen(dup(outFd), "w");
    if (inFile && outFile) terminalScreen = newCursesScreen(termName);
    if (!terminalScreen) {
        if (inFile) std::fclose(inFile);
        if (outFile) std::fclose(outFile);
        inFile = outFile = nullptr;
        restoreSignalHandlers();
        throw ProgramEnd{1, "TERM=" + printable(termName) + ": the terminal cannot be opened"};
    }
    set_term(terminalScreen);
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    // cbreak, not raw: Ctrl+C and Ctrl+Z do what they do in any terminal
    // program. Flow control goes, so that Ctrl+S cannot freeze the screen.
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    keypad(stdscr, TRUE);
    wtimeout(stdscr, 0);
    leaveok(stdscr, TRUE);
    // Every presentation goes out whole: one cut short by waiting input would
    // stay so while an entry waits and mouse reports keep coming.
    typeahead(-1);
    termios modes;
    if (tcgetattr(outFd, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
        tcsetattr(outFd, TCSANOW, &modes);
        def_prog_mode();
    }
    writeRaw(numericKeypad);
    setUpKeys();
    leaveBytes = leavingBytes();
    setCrashReset(crashResetBytes());
    setUpPresenter(unicode);
    parser = InputParser{};
    host = HostMouse{};
    mouseOn = false;
    characterBytes.clear();
    static bool atExitSet = false;
    if (!atExitSet) atExitSet = std::atexit(backendClose) == 0;
    adaptToSize();
}

void backendOpen() {
    if (terminalScreen) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw ProgramEnd{1, "standard input and output must be a terminal"};
    const char* term = std::getenv("TERM");
    if (!term || !*term) throw ProgramEnd{1, "TERM is not set: cannot tell what terminal this is"};
    terminalOpen(term, STDIN_FILENO, STDOUT_FILENO);
}

void backendClose() {
    if (!terminalScreen) return;
    endwin();  // out of the alternate screen, the cursor shown, the modes as they were
    writeRaw(mouseModesOff);
    writeRaw(leaveBytes.c_str());
    delscreen(terminalScreen);
    terminalScreen = nullptr;
    std::fclose(inFile);
    std::fclose(outFile);
    inFile = outFile = nullptr;
    restoreSignalHandlers();
    clearKeyBindings();
    cursesReports.clear();
    mouseOn = false;
    tooSmall = false;
}

void backendPresent() {
    if (!terminalScreen) return;
    if (tooSmall) {
        display.rowChanged.fill(false);
        display.cursorChanged = false;
        return;
    }
    presentModel();
}

HostEvent backendWaitEvent(KeyWait wait, std::optional<TimePoint> deadline) {
    if (!terminalScreen) throw ProgramEnd{1, "the terminal is not open"};
    // Not while presenting: an end signal must still get a write to a
    // terminal that does not take it out of the way.
    backendPresent();
    struct Held {
        Held() { holdEndSignals(true); }
        ~Held() { holdEndSignals(false); }
    } held;
    for (;;) {
        if (int sig = pendingEndSignal()) throw ProgramEnd{128 + sig, ""};
        if (takeSuspendRequest()) {
            suspend();
            continue;
        }
        if (takeResizeRequest()) {
            adaptToSize();
            backendPresent();
            continue;
        }
        TermEvent event;
        Read read = Read::got;
        if (!cursesReports.empty()) {
            event.kind = TermEvent::mouseReport;
            event.mouse = cursesReports.front();
            cursesReports.pop_front();
        } else {
            read = nextEvent(waitMs(deadline), event);
        }
        if (read == Read::hungUp) throw ProgramEnd{128 + SIGHUP, ""};
        if (read == Read::interrupted) continue;
        if (read == Read::timedOut) {
            if (waitMs(deadline) == 0) return HostEvent{};
            continue;
        }
        switch (event.kind) {
        case TermEvent::keyText:
            // Too small to be seen: only Q gets through, as the notice says.
            if (tooSmall && (wait == KeyWait::entry || (event.key != "q" && event.key != "Q"))) continue;
            return HostEvent{HostEvent::keyPressed, event.key};
        case TermEvent::resize:
            adaptToSize();
            backendPresent();
            continue;
        case TermEvent::cursesMouse: queueCursesMouse(); continue;
        case TermEvent::mouseReport:
            if (!mouseOn || tooSmall) continue;
            if (event.mouse.wheel != 0) {
                std::string key = mouseWheelKey(event.mouse.wheel, (event.mouse.col - 1) * cellWidth,
                                                (event.mouse.row - 1) * cellHeight);
                if (key.empty()) continue;
                return HostEvent{HostEvent::keyPressed, key};
            }
            return mouseEvent(event.mouse);
        case TermEvent::focusOut:
            if (host.buttons == 0) continue;
            host.buttons = 0;
            {
                HostEvent lost;
                lost.kind = HostEvent::focusLost;
                return lost;
            }
        default: continue;
        }
    }
}

bool backendMouseEnable() {
    if (!terminalScreen) return false;
    mmask_t granted = mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    if (granted == 0 || !has_mouse()) {
        if (granted != 0) mousemask(0, nullptr);
        mouseOn = false;
        return false;
    }
    mouseinterval(0);
    writeRaw(mouseModesOn);  // after ncurses' own, which it has sent: the last one set counts
    mouseOn = true;
    host = HostMouse{};
    cursesReports.clear();
    return true;
}

int backendPendingSignal() { return pendingEndSignal(); }

// A terminal has no close of its own to ask about: its end is a hang-up.
SaveAnswer backendAskToSave(const std::string&) { return SaveAnswer::cancel; }
