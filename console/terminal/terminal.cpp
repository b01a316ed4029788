// The terminal back end: ncurses shows the display model and hands over the
// terminal's bytes, which are decoded here in one pass (input.cpp), and the
// program waits here between passes: without limit while nothing happens,
// paced while a mouse button is held.
#include "console/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
#include "console/process_posix.h"
#include "console/terminal/input.h"

namespace {

// Press, release and every motion (1002 where a terminal lacks 1003), in the
// SGR form where the terminal has it, and focus reports.
constexpr char mouseModesOn[] = "\x1b[?1002h\x1b[?1003h\x1b[?1006h\x1b[?1004h";
constexpr char mouseModesOff[] = "\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1000l\x1b[?1004l";
// xterm's title stack: the title before is kept, and given back at the end.
constexpr char titlePush[] = "\x1b[22;0t";
constexpr char titlePop[] = "\x1b[23;0t";
// The keypad as on the PC: digits with Num Lock on, the cursor keys without.
constexpr char numericKeypad[] = "\x1b>";

// Everything the back end knows of the terminal it has open, reset as a
// whole when it opens.
struct TerminalState {
    SCREEN* screen = nullptr;
    FILE* inFile = nullptr;
    FILE* outFile = nullptr;
    int inFd = -1;
    int outFd = -1;
    bool mouseOn = false;
    bool tooSmall = false;
    bool unicodeInput = true;  // the locale's character set is UTF-8
    bool titles = false;       // the terminal has a title (OSC 2), and a stack to keep the one before
    std::string shownTitle;    // the title last sent
    // Bytes from the terminal, decoded up to decodedTo: a sequence begun
    // waits here for its rest. A paste is read a piece at a time.
    std::string pending;
    size_t decodedTo = 0;
    DecoderState decoder;     // a control string or a long sequence being swallowed
    TimePoint lastBytesAt{};  // when bytes last came: a sequence begun waits from then
    HostMouse host;
    // What leaving the terminal sends after ncurses is done: where the
    // terminal has no alternate screen, the editor's last screen is cleared away.
    std::string leaveBytes;
    // ncurses' own reports (gpm), to be taken one by one as the others are.
    std::deque<MouseReport> cursesReports;
    // What a crash puts back, made ready in advance: the handler may only
    // write and set modes.
    termios modesBefore{};
    bool haveModesBefore = false;
    char crashBytes[512] = {};
    size_t crashLength = 0;
};

TerminalState term;
constexpr size_t readPiece = 4096;

// A copy of this, not a temporary: GCC's -O3 takes a moved-from temporary's
// strings for uninitialised.
void resetTerminalState() {
    static const TerminalState fresh;
    term = fresh;
}

enum class Read { got, timedOut, interrupted, hungUp };

void writeRaw(const char* bytes) {
    size_t length = std::strlen(bytes);
    while (length > 0) {
        ssize_t n = write(term.outFd, bytes, length);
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

// The capability's string, or null where the description has none.
const char* capabilityString(const char* name) {
    const char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

bool hasCapability(const char* name) { return capabilityString(name) != nullptr; }

// A capability as bytes to send, less its padding, which no terminal of today needs.
std::string capability(const char* name) {
    std::string bytes;
    const char* value = capabilityString(name);
    if (!value) return bytes;
    for (const char* p = value; *p; ++p) {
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

// The crash path's work: the reset bytes, then the modes as they were.
void resetAfterCrash() {
    if (term.crashLength > 0) {
        ssize_t written = write(term.outFd, term.crashBytes, term.crashLength);
        (void)written;
    }
    if (term.haveModesBefore) tcsetattr(term.inFd, TCSANOW, &term.modesBefore);
}

// What puts the terminal back after a crash, made ready in advance.
std::string crashResetBytes() {
    std::string bytes = mouseModesOff;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) bytes += capability(name);
    return bytes + term.leaveBytes + (term.titles ? titlePop : "");
}

// The terminal's title, where it has one: its description says so (tsl),
// or its type is one of the families that take OSC 2 (xterm and the desktop
// terminals, tmux, screen). The Linux console has none.
bool terminalHasTitle(const char* termName) {
    if (hasCapability("tsl")) return true;
    std::string type = termName ? termName : "";
    for (const char* family : {"xterm", "tmux", "screen", "rxvt", "vte", "gnome", "konsole", "alacritty", "kitty",
                               "foot", "st-", "putty", "wezterm", "iterm", "contour"})
        if (type.rfind(family, 0) == 0) return true;
    return false;
}

// The document's title as the window shows it, sent when it changes.
void showTitle() {
    if (!term.titles) return;
    std::string title = documentTitle(term.unicodeInput);
    if (title == term.shownTitle) return;
    term.shownTitle = title;
    writeRaw(("\x1b]2;" + title + "\x1b\\").c_str());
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
    if (ioctl(term.outFd, TIOCGWINSZ, &size) != 0 && ioctl(term.inFd, TIOCGWINSZ, &size) != 0) size = winsize{};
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

// The table of key sequences: the terminal's own strings first, then the
// fallbacks for what its description lacks. ncurses decodes nothing itself
// (no keypad mode): every byte comes here, in one pass.
void setUpKeys() {
    std::vector<std::pair<std::string, KeyRef>> sequences = terminfoKeyNames();
    // Each name's place taken by its sequence, or dropped. One look-up each:
    // a name the terminal made up is found by a search through all of them.
    size_t kept = 0;
    for (auto& [name, key] : sequences) {
        std::string sequence = capability(name.c_str());
        if (!sequence.empty()) sequences[kept++] = {std::move(sequence), key};
    }
    sequences.resize(kept);
    addFallbackKeySequences(sequences);
    setKeySequences(std::move(sequences));
}

// The cursor keys in the terminal's keypad-transmit mode, whose strings its
// description gives, and the keypad as on the PC: digits with Num Lock on.
void writeKeypadModes() {
    writeRaw(capability("smkx").c_str());
    writeRaw(numericKeypad);
}

void adaptToSize() {
    int lines = 0, cols = 0;
    terminalSize(lines, cols);
    int cursesLines = 0, cursesCols = 0;
    cursesSize(lines, cols, cursesLines, cursesCols);
    if (cursesLines != LINES || cursesCols != COLS) resize_term(cursesLines, cursesCols);
    if (lines < screenRows || cols < screenCols) {
        // Nothing under the pointer can be seen: no held button acts on.
        if (term.host.buttons != 0) {
            term.host.buttons = 0;
            mouseHostReleaseAll();
        }
        term.tooSmall = true;
        showSizeNotice(lines, cols);
        return;
    }
    term.tooSmall = false;
    repaintEverything();
}

// The terminal as the editor needs it, whatever happened to it meanwhile: after
// endwin, ncurses takes its modes back at the next refresh, the rest is ours;
// every cell is sent again.
void takeTerminalBack() {
    repaintEverything();
    doupdate();
    writeKeypadModes();
    if (term.titles) {
        writeRaw(titlePush);
        term.shownTitle.clear();
    }
    if (term.mouseOn) writeRaw(mouseModesOn);
    adaptToSize();
    backendPresent();
}

void suspend() {
    writeRaw(mouseModesOff);
    writeRaw(capability("rmkx").c_str());
    endwin();
    writeRaw(term.leaveBytes.c_str());
    if (term.titles) writeRaw(titlePop);
    stopProcess();
    takeTerminalBack();
}

// Continued after a stop that was not ours (SIGSTOP): the shell has had the
// terminal meanwhile, its modes and its output on the editor's screen.
void continueAfterStop() {
    endwin();
    takeTerminalBack();
}

// Ready with nothing waiting: the end of the input if a read says so. A
// byte that came meanwhile is kept; readiness with nothing at all is let
// pass after a pause, so that it cannot spin.
bool inputEnded() {
    int flags = fcntl(term.inFd, F_GETFL);
    if (flags < 0) return false;
    fcntl(term.inFd, F_SETFL, flags | O_NONBLOCK);
    unsigned char byte = 0;
    ssize_t got = read(term.inFd, &byte, 1);
    int error = errno;
    fcntl(term.inFd, F_SETFL, flags);
    if (got == 0) return true;
    if (got == 1) {
        term.pending += static_cast<char>(byte);
        return false;
    }
    if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) return true;
    timespec pause{0, 10 * 1000000L};
    nanosleep(&pause, nullptr);
    return false;
}

// What has come from ncurses into pending, waiting up to timeoutMs for it
// (-1: no limit); keyCode holds a code that ncurses hands over itself.
Read readInput(int timeoutMs, int& keyCode) {
    keyCode = 0;
    TimePoint deadline = consoleNow() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        size_t before = term.pending.size();
        for (;;) {
            int got = wgetch(stdscr);  // never waits: what ncurses has, or what has arrived
            if (got == ERR) break;
            if (got > 0xFF) {
                keyCode = got;
                return Read::got;
            }
            term.pending += static_cast<char>(got);
            if (term.pending.size() - before >= readPiece) break;
        }
        if (term.pending.size() > before) return Read::got;
        // Also when the time is up: a resize or a stop that waits comes in
        // here. The wake-up is there for a signal that came before the wait.
        int wait = timeoutMs < 0 ? -1 : millisecondsUntil(deadline);
        pollfd ready[2] = {{term.inFd, POLLIN, 0}, {processWakeFd(), POLLIN, 0}};
        timespec span{wait / 1000, (wait % 1000) * 1000000L};
        int n = ppoll(ready, ready[1].fd >= 0 ? 2 : 1, wait < 0 ? nullptr : &span, processWaitMask());
        if (n < 0) return errno == EINTR ? Read::interrupted : Read::hungUp;
        if (n == 0) return Read::timedOut;
        if (ready[1].revents & POLLIN) {
            takeWake();
            return Read::interrupted;
        }
        // Only the terminal saying so is a hang-up: readiness with nothing to
        // read is looked at once more.
        if (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return Read::hungUp;
        int waiting = 0;
        if (ioctl(term.inFd, FIONREAD, &waiting) == 0 && waiting == 0) {
            if (inputEnded()) return Read::hungUp;
            if (term.pending.size() > before) return Read::got;
            if (wait == 0) return Read::timedOut;
        }
    }
}

// The next event that means something, within timeoutMs. The rest of a
// sequence begun is waited for from when its last bytes came, whatever the
// caller's deadline: a pass due meanwhile is answered, and the wait goes on.
Read nextEvent(int timeoutMs, TermEvent& event) {
    TimePoint deadline = consoleNow() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    bool expired = false;
    for (;;) {
        std::string_view rest = std::string_view(term.pending).substr(term.decodedTo);
        DecodeStep decoded = decodeBytes(term.decoder, rest, expired, term.unicodeInput);
        expired = false;
        if (decoded.used > 0) {
            term.decodedTo += decoded.used;
            event = decoded.event;
            if (event.kind != TermEvent::nothing) return Read::got;
            continue;
        }
        // Empty, or a sequence begun: its rest may take a while.
        // What is left is a few bytes at most.
        term.pending.erase(0, term.decodedTo);
        term.decodedTo = 0;
        int begun = decodeWaitMs(term.decoder, term.pending, get_escdelay());
        TimePoint restDue = term.lastBytesAt + std::chrono::milliseconds(begun);
        int wait = timeoutMs < 0 ? -1 : millisecondsUntil(deadline);
        if (begun >= 0) wait = wait < 0 ? millisecondsUntil(restDue) : std::min(wait, millisecondsUntil(restDue));
        int keyCode = 0;
        Read read = readInput(wait, keyCode);
        if (read == Read::got && keyCode == 0) term.lastBytesAt = consoleNow();
        if (read == Read::got && keyCode != 0) {
            event = keyCodeEvent(keyCode);
            if (event.kind != TermEvent::nothing) return Read::got;
        } else if (read == Read::timedOut && begun >= 0 && consoleNow() >= restDue) {
            expired = true;
        } else if (read != Read::got) {
            return read;
        }
    }
}

// A report as the state the driver takes: the buttons down after it, those
// that went down in it, and the pointer's cell in display pixels.
HostEvent mouseEvent(const MouseReport& report) {
    applyMouseReport(term.host, report);
    HostEvent event;
    event.kind = HostEvent::mouseReport;
    event.buttons = term.host.buttons;
    event.pressed = report.pressed;
    // Beyond the screen on a larger terminal as well: the driver ignores it there.
    event.x = (term.host.col - 1) * cellWidth;
    event.y = (term.host.row - 1) * cellHeight;
    return event;
}

// ncurses queues its own reports newest first.
void queueCursesMouse() {
    MEVENT event;
    std::vector<MouseReport> reports;
    while (reports.size() < 16 && getmouse(&event) == OK) {
        MouseReport report;
        if (mouseFromCurses(event.bstate, event.x + 1, event.y + 1, report)) reports.push_back(report);
    }
    term.cursesReports.insert(term.cursesReports.end(), reports.rbegin(), reports.rend());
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
    SCREEN* screen = newterm(termName, term.outFile, term.inFile);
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
    if (term.screen) return;
    resetTerminalState();
    term.inFd = inputFd;
    term.outFd = outputFd;
    // The user's character set for ncurses, and nothing else of the locale:
    // numbers keep their decimal point, messages stay in the program's own
    // language, and the other categories would only cost time at each start.
    std::setlocale(LC_CTYPE, "");
    bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::string problem = terminalTypeProblem(termName, term.outFd);
    if (!problem.empty()) throw ProgramEnd{1, "TERM=" + printable(termName) + ": " + problem};
    // Before ncurses starts, so that it leaves these signals to us.
    term.haveModesBefore = tcgetattr(term.inFd, &term.modesBefore) == 0;
    processStart();
    processTakeTerminalSignals();
    term.inFile = fdopen(dup(term.inFd), "r");
    term.outFile = fdopen(dup(term.outFd), "w");
    if (term.inFile && term.outFile) term.screen = newCursesScreen(termName);
    if (!term.screen) {
        if (term.inFile) std::fclose(term.inFile);
        if (term.outFile) std::fclose(term.outFile);
        term.inFile = term.outFile = nullptr;
        processStop();
        throw ProgramEnd{1, "TERM=" + printable(termName) + ": the terminal cannot be opened"};
    }
    set_term(term.screen);
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    // cbreak, not raw: Ctrl+C and Ctrl+Z do what they do in any terminal
    // program. Flow control goes, so that Ctrl+S cannot freeze the screen.
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    keypad(stdscr, FALSE);
    wtimeout(stdscr, 0);
    leaveok(stdscr, TRUE);
    // Every presentation goes out whole: one cut short by waiting input would
    // stay so while an entry waits and mouse reports keep coming.
    typeahead(-1);
    termios modes;
    if (tcgetattr(term.outFd, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
        tcsetattr(term.outFd, TCSANOW, &modes);
        def_prog_mode();
    }
    writeKeypadModes();
    setUpKeys();
    term.titles = terminalHasTitle(termName);
    if (term.titles) writeRaw(titlePush);
    term.leaveBytes = leavingBytes();
    std::string crashBytes = crashResetBytes();
    term.crashLength = std::min(crashBytes.size(), sizeof term.crashBytes);
    std::memcpy(term.crashBytes, crashBytes.data(), term.crashLength);
    setCrashWork(resetAfterCrash);
    setUpPresenter(unicode);
    term.unicodeInput = unicode;
    static bool atExitSet = false;
    if (!atExitSet) atExitSet = std::atexit(backendClose) == 0;
    adaptToSize();
}

void backendOpen() {
    if (term.screen) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw ProgramEnd{1, "standard input and output must be a terminal"};
    const char* type = std::getenv("TERM");
    if (!type || !*type) throw ProgramEnd{1, "TERM is not set: cannot tell what terminal this is"};
    terminalOpen(type, STDIN_FILENO, STDOUT_FILENO);
}

void backendClose() {
    if (!term.screen) return;
    endwin();  // out of the alternate screen, the cursor shown, the modes as they were
    writeRaw(mouseModesOff);
    writeRaw(capability("rmkx").c_str());
    writeRaw(term.leaveBytes.c_str());
    if (term.titles) writeRaw(titlePop);
    delscreen(term.screen);
    term.screen = nullptr;
    std::fclose(term.inFile);
    std::fclose(term.outFile);
    term.inFile = term.outFile = nullptr;
    processStop();
    setKeySequences({});
    resetTerminalState();
}

void backendPresent() {
    if (!term.screen) return;
    if (term.tooSmall) {
        display.rowChanged.fill(false);
        display.cursorChanged = false;
        showTitle();
        return;
    }
    presentModel();
    showTitle();
}

HostEvent backendWaitEvent(KeyWait wait, std::optional<TimePoint> deadline) {
    if (!term.screen) throw ProgramEnd{1, "the terminal is not open"};
    // An end signal also cuts a write short that a terminal does not take.
    backendPresent();
    for (;;) {
        if (int sig = pendingEndSignal()) throw ProgramEnd{128 + sig, ""};
        if (takeStopRequest()) {
            suspend();
            continue;
        }
        if (takeContinued()) {
            continueAfterStop();
            continue;
        }
        if (takeResizeRequest()) {
            adaptToSize();
            backendPresent();
            continue;
        }
        TermEvent event;
        Read read = Read::got;
        if (!term.cursesReports.empty()) {
            event.kind = TermEvent::mouseReport;
            event.mouse = term.cursesReports.front();
            term.cursesReports.pop_front();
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
            if (term.tooSmall && (wait == KeyWait::entry || (event.key != "q" && event.key != "Q"))) continue;
            return HostEvent{HostEvent::keyPressed, event.key};
        case TermEvent::resize:
            adaptToSize();
            backendPresent();
            continue;
        case TermEvent::cursesMouse: queueCursesMouse(); continue;
        case TermEvent::mouseReport:
            if (!term.mouseOn || term.tooSmall) continue;
            if (event.mouse.wheel != 0) {
                std::string key = mouseWheelKey(event.mouse.wheel, (event.mouse.col - 1) * cellWidth,
                                                (event.mouse.row - 1) * cellHeight);
                if (key.empty()) continue;
                return HostEvent{HostEvent::keyPressed, key};
            }
            return mouseEvent(event.mouse);
        case TermEvent::focusOut:
            if (term.host.buttons == 0) continue;
            term.host.buttons = 0;
            {
                HostEvent lost;
                lost.kind = HostEvent::focusLost;
                return lost;
            }
        default: continue;
        }
    }
}

void backendRepaintAll() {
    if (term.screen && !term.tooSmall) repaintEverything();
}

bool backendMouseEnable() {
    if (!term.screen) return false;
    mmask_t granted = mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    if (granted == 0 || !has_mouse()) {
        if (granted != 0) mousemask(0, nullptr);
        term.mouseOn = false;
        return false;
    }
    mouseinterval(0);
    writeRaw(mouseModesOn);  // after ncurses' own, which it has sent: the last one set counts
    term.mouseOn = true;
    term.host = HostMouse{};
    term.cursesReports.clear();
    return true;
}

bool standardErrorOnDisplay() {
    struct stat err {
    }, out{};
    return isatty(STDERR_FILENO) && fstat(STDERR_FILENO, &err) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
           err.st_rdev == out.st_rdev;
}

// A terminal has no close of its own to ask about: its end is a hang-up.
SaveAnswer backendAskToSave(const std::string&) { return SaveAnswer::cancel; }
