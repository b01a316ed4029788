// The presenter: what ncurses is given for the display model, cell by cell.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/terminal/pty_terminal.h"

namespace {

struct Shown {
    wchar_t glyph = 0;
    attr_t attributes = 0;
    // Both stay -1 for a cell with colour pair 0, which is how a test tells no colour from blue.
    short foreground = -1, background = -1;
};

// Row and column count from 1 as in the display model, ncurses from 0. The cell is read from
// stdscr, not from the bytes sent. Reading moves the cursor of stdscr, so a test of the cursor's
// place has to look at that first.
Shown shownAt(int row, int col) {
    cchar_t cell;
    mvwin_wch(stdscr, row - 1, col - 1, &cell);
    wchar_t text[CCHARW_MAX + 1] = {};
    Shown shown;
    short pair = 0;
    getcchar(&cell, text, &shown.attributes, &pair, nullptr);
    shown.glyph = text[0];
    if (pair > 0) pair_content(pair, &shown.foreground, &shown.background);
    // The colour pair is also part of the attribute bits; without it, what is left is bold,
    // reverse, line drawing and the like.
    shown.attributes &= ~A_COLOR;
    return shown;
}

// The pane 1 bar around row 7, as the editor draws it.
void drawCatalogBar() { drawRectangle(12, 83, 136, 97, 9); }

TEST(Presenter, ShowsEveryByteAsItsGlyphInBrightWhiteOnBlue) {
    PtyTerminal pty("xterm-256color");
    placeCursor(1, 1);
    // The string is split before the A, which would otherwise count as a hex digit of \xbb. Its
    // eleven bytes match the eleven glyphs expected, control bytes included.
    writeText(
        "\xc9\xcd\xbb"
        "A\x01\x1b\x07\x0a\x7f\x82\xff");
    backendPresent();
    std::wstring expected = L"╔═╗A☺←•◙⌂é\u00a0";
    for (size_t i = 0; i < expected.size(); ++i) {
        Shown shown = shownAt(1, static_cast<int>(i) + 1);
        EXPECT_EQ(shown.glyph, expected[i]) << i;
        EXPECT_EQ(shown.foreground, 15) << i;
        EXPECT_EQ(shown.background, COLOR_BLUE) << i;
    }
    std::string sent = pty.drain();
    // The bell byte must go out as a bullet and not raw, or the terminal would beep.
    EXPECT_EQ(sent.find('\x07'), std::string::npos);
    EXPECT_NE(sent.find("\xe2\x98\xba"), std::string::npos);  // ☺ in UTF-8
}

TEST(Presenter, HighlightsFollowTheModelsPixelsAlone) {
    PtyTerminal pty("xterm-256color");
    drawCatalogBar();
    // A cell is 8 by 14 pixels, so x 284 lies in column 36 (280 to 287), x 416 in column 53 (416
    // to 423), and y 98 to 111 is row 8.
    drawRectangle(284, 97, 416, 111, 10);  // pane 2's bar, row 8
    drawRectangle(444, 83, 624, 97, 11);   // pane 3's bar, row 7
    placeCursor(7, 5);
    writeText("xx");  // written cells lose their part of the bar
    backendPresent();
    // Indexed by the highlight's colour less 8: 9, 10 and 11 pick entries 1 to 3, and entry 0 is
    // only a filler.
    const short bars[] = {0, COLOR_BLUE + 8, COLOR_GREEN + 8, COLOR_CYAN + 8};  // light blue, green, cyan
    int highlighted = 0;
    for (int row = 1; row <= screenRows; ++row)
        for (int col = 1; col <= screenCols; ++col) {
            int bar = cellHighlight(row, col);
            Shown shown = shownAt(row, col);
            if (bar == 0) {
                EXPECT_EQ(shown.background, COLOR_BLUE) << row << "," << col;
                continue;
            }
            ++highlighted;
            EXPECT_EQ(shown.background, bars[bar - 8]) << row << "," << col;
            EXPECT_EQ(shown.foreground, COLOR_BLACK) << row << "," << col;
        }
    // Without this count the loop would also pass if the model had no bars and the screen were
    // plain blue. The sum is 57 cells.
    EXPECT_EQ(highlighted, 15 + 18 + 24);  // columns 2-18 less two, 36-53, 56-79
    EXPECT_EQ(shownAt(7, 5).background, COLOR_BLUE);
    EXPECT_EQ(shownAt(7, 4).background, COLOR_BLUE + 8);
}

TEST(Presenter, SendsOnlyWhatChangedAndNothingWhenIdle) {
    PtyTerminal pty("xterm-256color");
    backendPresent();
    pty.drain();
    backendPresent();
    EXPECT_EQ(pty.drain(), "");
    placeCursor(10, 10);
    writeText("Q");
    display.rowChanged.fill(true);  // a pass that rewrites rows with the same text
    backendPresent();
    std::string sent = pty.drain();
    EXPECT_NE(sent.find('Q'), std::string::npos);
    // Less than the 80 characters of a single row, although every row was marked as changed.
    EXPECT_LT(sent.size(), 64u) << sent;
}

TEST(Presenter, TheCursorShowsOnlyWhileAnEntryWaits) {
    PtyTerminal pty("xterm-256color");
    backendPresent();
    pty.drain();
    placeCursor(2, 3);
    display.cursorVisible = true;
    backendPresent();
    // Row 2, column 3 of the model is 1, 2 in ncurses.
    EXPECT_EQ(getcury(stdscr), 1);
    EXPECT_EQ(getcurx(stdscr), 2);
    EXPECT_NE(pty.drain().find("\x1b[?25h"), std::string::npos);
    display.cursorVisible = false;
    // No display call comes before this present, so the change is flagged by hand.
    display.cursorChanged = true;
    backendPresent();
    EXPECT_NE(pty.drain().find("\x1b[?25l"), std::string::npos);
}

TEST(Presenter, EightColoursUseBoldAndThreeDistinctBars) {
    PtyTerminal pty("xterm");
    // The premise of the test: with 16 colours or more the bright colour numbers would be in use
    // instead.
    ASSERT_LT(COLORS, 16);
    drawCatalogBar();
    drawRectangle(284, 97, 416, 111, 10);
    drawRectangle(444, 83, 624, 97, 11);
    backendPresent();
    Shown text = shownAt(1, 1), one = shownAt(7, 2), two = shownAt(8, 37), three = shownAt(7, 57);
    EXPECT_EQ(text.foreground, COLOR_WHITE);
    EXPECT_EQ(text.background, COLOR_BLUE);
    EXPECT_TRUE(text.attributes & A_BOLD);
    for (const Shown& bar : {one, two, three}) {
        EXPECT_EQ(bar.foreground, COLOR_BLACK);
        EXPECT_NE(bar.background, COLOR_BLUE);
    }
    // All three pairs are compared, since one and three could be alike while both differ from two.
    EXPECT_NE(one.background, two.background);
    EXPECT_NE(two.background, three.background);
    EXPECT_NE(one.background, three.background);
}

TEST(Presenter, NoColorLeavesColoursOffAndShowsBarsReversed) {
    for (const char* value : {"1", ""}) {
        PtyTerminal pty("xterm-256color", 25, 80, "C.UTF-8", value);
        drawCatalogBar();
        backendPresent();
        // PtyTerminal sets the variable for "" too, as only a null pointer unsets it; the first
        // character tells the two values apart.
        bool off = *value != 0;  // an empty NO_COLOR does not count
        EXPECT_EQ(shownAt(1, 1).background, off ? -1 : COLOR_BLUE) << "NO_COLOR=" << value;
        EXPECT_EQ(bool(shownAt(7, 2).attributes & A_REVERSE), off) << "NO_COLOR=" << value;
        EXPECT_FALSE(shownAt(1, 1).attributes & A_REVERSE);
    }
}

TEST(Presenter, WithoutUnicodeBoxesUseLineDrawingAndTheRestAscii) {
    // ncurses settles its locale once per process: look in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PtyTerminal pty("xterm-256color", 25, 80, "C");
        placeCursor(1, 1);
        writeText(
            "\xc9\xcd"
            "A\x82\x01");
        backendPresent();
        // A failed EXPECT in the child would be recorded only in the child's copy of the test
        // state, so each finding goes into one flag that becomes the exit status.
        bool ok = (shownAt(1, 1).attributes & A_ALTCHARSET) && (shownAt(1, 2).attributes & A_ALTCHARSET) &&
                  shownAt(1, 3).glyph == L'A' && shownAt(1, 4).glyph == L'e' && shownAt(1, 5).glyph == L'?' &&
                  !(shownAt(1, 3).attributes & A_ALTCHARSET);
        std::string sent = pty.drain();
        ok = ok && sent.find('\x01') == std::string::npos;
        // _exit leaves at once, without the exit handlers and buffered output that the child
        // inherited from the test program.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Presenter, ASmallTerminalShowsANoticeAndLeavesTheModelAlone) {
    PtyTerminal pty("xterm-256color", 24, 80);
    char notice[81] = {};
    mvwinnstr(stdscr, 0, 0, notice, 80);
    // The notice gives columns before rows, the other way round from the constructor's arguments.
    EXPECT_EQ(std::string(notice).substr(0, 57), "msnedit needs at least 80 x 25; this terminal is 80 x 24.");
    placeCursor(1, 1);
    writeText("Levels");
    backendPresent();
    EXPECT_EQ(pty.drain().find("Levels"), std::string::npos);
    EXPECT_EQ(display.cells[0][0], 'L');
}

// ncurses is told of no more than the screen and one blank column, whatever
// the terminal says; a size it does not know is taken as the screen's.
TEST(Presenter, NcursesKeepsToTheScreenOnALargerTerminal) {
    // Rows are cut to 25 and columns to 81: 32 by 100 gives 25 and 81, while 25 by 80 has no spare
    // column. 32768 and 65535 would turn negative in a signed 16-bit number.
    struct {
        int rows, cols, lines, columns;
    } const cases[] = {
        {25, 80, 25, 80},       {32, 100, 25, 81}, {5000, 5000, 25, 81}, {32768, 32768, 25, 81},
        {65535, 65535, 25, 81}, {0, 0, 25, 80},    {30, 200, 25, 81},
    };
    // ncurses lets these variables override the terminal's own size, so they must be gone for the
    // table to count.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    for (const auto& c : cases) {
        PtyTerminal pty("xterm-256color", c.rows, c.cols);
        EXPECT_EQ(LINES, c.lines) << c.rows << " x " << c.cols;
        EXPECT_EQ(COLS, c.columns) << c.rows << " x " << c.cols;
        char shown[8] = {};
        mvwinnstr(stdscr, 0, 0, shown, 7);
        EXPECT_STRNE(shown, "msnedit") << c.rows << " x " << c.cols;
    }
    // A terminal that gives no size: LINES and COLUMNS say it, and stay as they were.
    setenv("LINES", "24", 1);
    setenv("COLUMNS", "200", 1);
    {
        // Scoped so that the back end is closed again before the environment is checked.
        PtyTerminal pty("xterm-256color", 0, 0);
        EXPECT_EQ(LINES, 24);
        EXPECT_EQ(COLS, 81);
    }
    EXPECT_STREQ(std::getenv("LINES"), "24");
    EXPECT_STREQ(std::getenv("COLUMNS"), "200");
    unsetenv("LINES");
    unsetenv("COLUMNS");
}

void resizeTo(const PtyTerminal& pty, int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(pty.master(), TIOCSWINSZ, &size);
    raise(SIGWINCH);  // the test is no foreground process of the terminal
    // One pass without waiting lets the back end take up the new size; the key text does not
    // matter.
    readKey(KeyWait::pass);
}

TEST(Presenter, AResizeKeepsNcursesToTheScreen) {
    PtyTerminal pty("xterm-256color");
    resizeTo(pty, 24, 200);
    EXPECT_EQ(LINES, 24);
    EXPECT_EQ(COLS, 81);
    char notice[81] = {};
    mvwinnstr(stdscr, 0, 0, notice, 80);
    EXPECT_EQ(std::string(notice).substr(0, 58), "msnedit needs at least 80 x 25; this terminal is 200 x 24.");
    resizeTo(pty, 40000, 40000);
    EXPECT_EQ(LINES, 25);
    EXPECT_EQ(COLS, 81);
    // Back at the exact size, the spare column has to go again.
    resizeTo(pty, 25, 80);
    EXPECT_EQ(COLS, 80);
}

}  // namespace
