// The mouse decoder: reports in the SGR and the legacy form, through a real
// ncurses, into the driver's state as the editor's status call reads it.
#include <gtest/gtest.h>

#include "console/terminal/input.h"
#include "tests/case_name.h"
#include "tests/terminal/pty_terminal.h"

namespace {

std::string sgr(int code, int col, int row, bool release = false) {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(col) + ";" + std::to_string(row) +
           (release ? "m" : "M");
}

std::string legacy(int code, int col, int row) {
    return std::string("\x1b[M") + char(32 + code) + char(32 + col) + char(32 + row);
}

struct Status {
    int buttons, x, y;
    bool operator==(const Status&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Status& s) {
    return out << "{buttons " << s.buttons << ", x " << s.x << ", y " << s.y << "}";
}

Status status() {
    int16_t ax = 3, bx = 0, cx = 0, dx = 0;
    mouseCall(ax, bx, cx, dx);
    return Status{bx, cx, dx};
}

struct MouseCase {
    const char* what;
    std::string bytes;
    Status first;     // the status call right after
    int thenButtons;  // the buttons a second status call reports
};

// Every case starts from a reset: until a report, the pointer stands in the
// screen's centre.
const std::vector<MouseCase> cases = {
    {"before any report: the centre", "", {0, 320, 175}, 0},
    {"left press at the top-left corner", sgr(0, 1, 1), {1, 0, 0}, 1},
    {"left press at the bottom-right corner", sgr(0, 80, 25), {1, 632, 336}, 1},
    {"a press beyond the screen (a larger terminal) is none", sgr(0, 81, 5) + sgr(0, 5, 26), {0, 320, 175}, 0},
    {"nor is its release", sgr(0, 3, 4) + sgr(0, 3, 4, true) + sgr(0, 120, 40, true), {1, 16, 42}, 0},
    {"nor motion there", sgr(35, 30, 12) + sgr(35, 90, 30), {0, 232, 154}, 0},
    {"a button held as the pointer leaves is released", sgr(0, 3, 4) + sgr(32, 81, 4), {1, 16, 42}, 0},
    {"and stays so when it comes back held", sgr(0, 3, 4) + sgr(32, 3, 26) + sgr(32, 5, 5), {1, 32, 56}, 0},
    {"right and middle buttons", sgr(2, 3, 4) + sgr(1, 3, 4), {6, 16, 42}, 6},
    {"a press and release between two polls is seen down once", sgr(0, 10, 5) + sgr(0, 10, 5, true), {1, 72, 56}, 0},
    {"releasing one of two buttons", sgr(0, 3, 4) + sgr(2, 3, 4) + sgr(0, 3, 4, true), {3, 16, 42}, 2},
    {"a drag moves the pointer, the button held", sgr(0, 3, 4) + sgr(32, 20, 10), {1, 152, 126}, 1},
    {"motion with no button", sgr(35, 30, 12), {0, 232, 154}, 0},
    {"motion with no button ends a release that went astray", sgr(0, 3, 4) + sgr(35, 30, 12), {1, 232, 154}, 0},
    {"the wheel leaves the buttons and the pointer", sgr(64, 30, 12) + sgr(65, 30, 12), {0, 320, 175}, 0},
    {"focus lost lets go of the buttons", sgr(0, 3, 4) + "\x1b[O", {1, 16, 42}, 0},
    {"legacy: left press at the top-left corner", legacy(0, 1, 1), {1, 0, 0}, 1},
    {"legacy: at the bottom-right corner", legacy(0, 80, 25), {1, 632, 336}, 1},
    {"legacy: the release lets go of every button",
     legacy(0, 5, 5) + legacy(2, 5, 5) + legacy(3, 5, 5),
     {3, 32, 56},
     0},
    {"legacy: a drag", legacy(2, 5, 5) + legacy(34, 9, 7), {2, 64, 84}, 2},
    {"legacy: motion with no button", legacy(35, 9, 7), {0, 64, 84}, 0},
    {"legacy: the wheel leaves the buttons and the pointer", legacy(64, 9, 7), {0, 320, 175}, 0},
    {"legacy: a press beyond the screen is none", legacy(0, 81, 7) + legacy(3, 81, 7), {0, 320, 175}, 0},
};

// Legacy reports whose coordinate bytes are 128 or more (column or row 96 to
// 223), which as characters would be UTF-8's continuation and lead bytes: a
// button held as the pointer leaves for there is released.
std::vector<MouseCase> highCoordinateCases() {
    static std::vector<std::string> names;
    std::vector<MouseCase> high;
    for (int place : {96, 97, 127, 128, 159, 160, 161, 191, 192, 223}) {
        for (auto [col, row] : {std::pair{place, 7}, std::pair{7, place}, std::pair{place, place}}) {
            names.push_back("legacy: held, to " + std::to_string(col) + "," + std::to_string(row));
            high.push_back({nullptr, legacy(0, 5, 5) + legacy(32, col, row), {1, 32, 56}, 0});
        }
    }
    for (size_t i = 0; i < high.size(); ++i) high[i].what = names[names.size() - high.size() + i].c_str();
    return high;
}

// The bytes read as the command loop reads them between passes (an entry
// line's waits drop a click), up to a Ctrl+A after them.
void readBetweenPasses(const PtyTerminal& pty, const std::string& bytes) {
    pty.type(bytes + "\x01");
    while (readKey(KeyWait::idle) != "\x01") pty.drain();
}

// One case on one terminal type. xterm-256color has ncurses leave both forms
// to the decoder here; tmux-256color has it decode the legacy form itself.
struct TerminalMouseCase {
    const char* term;
    MouseCase report;
    std::string name;
};

void PrintTo(const TerminalMouseCase& c, std::ostream* out) { *out << c.term << ": " << c.report.what; }

std::vector<TerminalMouseCase> terminalMouseCases() {
    std::vector<TerminalMouseCase> all;
    for (const char* term : {"xterm-256color", "tmux-256color"}) {
        std::vector<MouseCase> reports = cases;
        for (const MouseCase& c : highCoordinateCases()) reports.push_back(c);
        for (const MouseCase& c : reports) all.push_back({term, c, caseName(std::string(term) + " " + c.what)});
    }
    return all;
}

class TerminalMouse : public testing::TestWithParam<TerminalMouseCase> {};

TEST_P(TerminalMouse, ReportsBecomeTheDriversState) {
    const MouseCase& c = GetParam().report;
    Watchdog watchdog(20);
    PtyTerminal pty(GetParam().term);
    ASSERT_EQ(mouseReset(), 1);
    readBetweenPasses(pty, c.bytes);
    EXPECT_EQ(status(), c.first);
    EXPECT_EQ(status().buttons, c.thenButtons);
}

INSTANTIATE_TEST_SUITE_P(MouseDecoder, TerminalMouse, testing::ValuesIn(terminalMouseCases()),
                         [](const testing::TestParamInfo<TerminalMouseCase>& info) { return info.param.name; });

// A notch is the Up or the Down key, in either form, with any modifier; the
// wheel sideways and a notch beyond the screen are nothing.
TEST(MouseDecoder, WheelNotchesAreTheUpAndDownKeys) {
    const std::string up = extendedKey(0x48), down = extendedKey(0x50);
    for (const char* term : {"xterm-256color", "tmux-256color"}) {
        Watchdog watchdog(60);
        PtyTerminal pty(term, 32, 100);
        ASSERT_EQ(mouseReset(), 1) << term;
        EXPECT_EQ(pty.keysFor(sgr(64, 30, 12) + sgr(65, 1, 1) + sgr(65, 80, 25) + sgr(80, 5, 5) + sgr(66, 5, 5) +
                                  sgr(67, 5, 5) + sgr(64, 81, 12) + sgr(65, 30, 26) + legacy(64, 9, 7) +
                                  legacy(65, 9, 7) + legacy(65, 90, 7),
                              6),
                  (std::vector<std::string>{up, down, down, up, up, down}))
            << term;
        // Between notches a held button stays held.
        pty.keysFor(sgr(0, 40, 8) + sgr(65, 40, 8), 1);
        EXPECT_EQ(status().buttons, 1) << term;
    }
}

// A legacy report past column 95 is all of its six bytes: the key after it
// is kept, in one burst or after a pause, and so is the next report.
TEST(MouseDecoder, LegacyReportsPastColumn95KeepWhatFollows) {
    Watchdog watchdog(60);
    PtyTerminal pty("tmux-256color", 230, 230);
    ASSERT_EQ(mouseReset(), 1);
    for (int col : {96, 150, 192, 223}) {
        EXPECT_EQ(
            pty.keysFor(legacy(0, col, 7) + "k" + legacy(3, col, 7) + "\x1b[A" + legacy(35, 2, 3) + "\xc3\xa9", 3),
            (std::vector<std::string>{"k", extendedKey(0x48), "\x82"}))
            << col;
        EXPECT_EQ(status(), (Status{0, 8, 28})) << col;
    }
}

TEST(MouseDecoder, ResetTurnsOnEveryMotionInTheSgrFormAfterNcursesOwnMode) {
    PtyTerminal pty("tmux-256color");
    ASSERT_EQ(mouseReset(), 1);
    std::string sent = pty.drain();
    size_t own = sent.find("\x1b[?1000h"), any = sent.find("\x1b[?1003h");
    ASSERT_NE(own, std::string::npos) << sent;
    ASSERT_NE(any, std::string::npos) << sent;
    EXPECT_LT(own, any);
    EXPECT_NE(sent.find("\x1b[?1006h"), std::string::npos);
    backendClose();
    EXPECT_NE(pty.drain().find("\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1000l\x1b[?1004l"), std::string::npos);
}

TEST(MouseDecoder, APressAndAReleaseAreEachAnsweredByAPass) {
    Watchdog watchdog(20);
    PtyTerminal pty("xterm-256color");
    ASSERT_EQ(mouseReset(), 1);
    pty.type(sgr(0, 40, 8) + sgr(0, 40, 8, true) + "k");
    EXPECT_EQ(readKey(KeyWait::idle), "");
    EXPECT_EQ(status().buttons, 1);
    EXPECT_EQ(readKey(KeyWait::idle), "");
    EXPECT_EQ(status().buttons, 0);
    EXPECT_EQ(readKey(KeyWait::idle), "k");
    // Motion with no button held: a pass, so the statistics follow the pointer.
    pty.type(sgr(35, 41, 9));
    EXPECT_EQ(readKey(KeyWait::idle), "");
    EXPECT_EQ(status(), (Status{0, 320, 112}));
}

TEST(MouseDecoder, WhileAnEntryWaitsReportsOnlyMoveTheDriver) {
    Watchdog watchdog(20);
    PtyTerminal pty("xterm-256color");
    ASSERT_EQ(mouseReset(), 1);
    // A click begun and ended meanwhile is lost, as no pass asks for it.
    pty.type(sgr(0, 2, 3) + sgr(0, 2, 3, true) + "z");
    EXPECT_EQ(readKey(KeyWait::entry), "z");
    EXPECT_EQ(status(), (Status{0, 8, 28}));
    // A button still down when the entry ends is reported down.
    pty.type(sgr(2, 4, 5) + "y");
    EXPECT_EQ(readKey(KeyWait::entry), "y");
    EXPECT_EQ(status(), (Status{2, 24, 56}));
}

TEST(MouseDecoder, ATerminalWithoutMouseReportingHasNoDriver) {
    PtyTerminal pty("vt100");
    EXPECT_EQ(mouseReset(), 0);
    EXPECT_EQ(pty.drain().find("\x1b[?1003h"), std::string::npos);
}

}  // namespace

namespace {

// The Linux console's mouse comes through ncurses' own events.
TEST(MouseDecoder, CursesEventsBecomeReports) {
    struct {
        const char* what;
        unsigned long bstate;
        bool means;
        int pressed, released, wheel;
    } cases[] = {
        {"left press", BUTTON1_PRESSED, true, 1, 0, 0},
        {"middle press", BUTTON2_PRESSED, true, 4, 0, 0},
        {"right release", BUTTON3_RELEASED, true, 0, 2, 0},
        {"a click is a press and a release", BUTTON1_CLICKED, true, 1, 1, 0},
        {"both released at once", BUTTON1_RELEASED | BUTTON3_RELEASED, true, 0, 3, 0},
        {"motion", REPORT_MOUSE_POSITION, true, 0, 0, 0},
        {"the wheel up", BUTTON4_PRESSED, true, 0, 0, -1},
        {"the wheel down", BUTTON5_PRESSED, true, 0, 0, 1},
        {"nothing", BUTTON4_RELEASED, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        MouseReport report;
        EXPECT_EQ(mouseFromCurses(c.bstate, 7, 9, report), c.means) << c.what;
        if (!c.means) continue;
        EXPECT_EQ(report.pressed, c.pressed) << c.what;
        EXPECT_EQ(report.released, c.released) << c.what;
        EXPECT_EQ(report.wheel, c.wheel) << c.what;
        EXPECT_EQ(report.col, 7);
        EXPECT_EQ(report.row, 9);
    }
}

}  // namespace
