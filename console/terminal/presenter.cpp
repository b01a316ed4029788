// The presenter: the display model's cells as curses cells, the glyph of each
// byte, the text colours, and the bars' highlight as the model's pixels show
// it. ncurses then sends only what differs from what the terminal shows.
#include <curses.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "console/cp437.h"
#include "console/display.h"
#include "console/terminal/terminal.h"

namespace {

struct Style {
    attr_t attributes = A_NORMAL;
    short pair = 0;
};

// What the presenter knows, reset as a whole when the terminal opens.
struct PresenterState {
    bool unicodeGlyphs = true;
    Style styles[4];       // the text, then the bars of colours 9, 10 and 11
    int cursorShown = -1;  // -1: not known, after start-up or a suspension
    bool repaintAll = true;
};

PresenterState shown;

// PC colour numbers have red and blue the other way round from curses'.
short cursesColour(int pc) { return static_cast<short>((pc & 0b1010) | ((pc & 1) << 2) | ((pc & 4) >> 2)); }

const Style& cellStyle(int row, int col) {
    int bar = cellHighlight(row + 1, col + 1);
    return shown.styles[bar >= 9 && bar <= 11 ? bar - 8 : 0];
}

// A row at once, as cells: ncurses takes them as they stand, without the
// width and conversion checks of one character added at a time.
void drawRow(int row) {
    if (shown.unicodeGlyphs) {
        cchar_t cells[screenCols];
        for (int col = 0; col < screenCols; ++col) {
            const Style& style = cellStyle(row, col);
            wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(display.cells[row][col])), 0};
            setcchar(&cells[col], text, style.attributes, style.pair, nullptr);
        }
        mvwadd_wchnstr(stdscr, row, 0, cells, screenCols);
        return;
    }
    chtype cells[screenCols];
    for (int col = 0; col < screenCols; ++col) {
        const Style& style = cellStyle(row, col);
        uint8_t byte = display.cells[row][col];
        char line = cp437LineDrawing(byte);
        chtype glyph = line ? NCURSES_ACS(line) : 0;
        if (glyph == 0) glyph = static_cast<unsigned char>(cp437Ascii(byte));
        cells[col] = glyph | style.attributes | COLOR_PAIR(style.pair);
    }
    mvwaddchnstr(stdscr, row, 0, cells, screenCols);
}

}  // namespace

void setUpPresenter(bool unicode) {
    shown = PresenterState{};
    shown.unicodeGlyphs = unicode;
    const char* noColour = std::getenv("NO_COLOR");
    bool colour = has_colors() && !(noColour && *noColour);
    if (colour && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 5) {
        if (COLORS >= 16) {
            // Bright white on blue; the bars in their own light colours, with
            // black text that stays readable on all three.
            init_pair(1, cursesColour(15), cursesColour(1));
            init_pair(2, cursesColour(0), cursesColour(9));
            init_pair(3, cursesColour(0), cursesColour(10));
            init_pair(4, cursesColour(0), cursesColour(11));
        } else {
            // Eight colours: bold makes the white bright, and the three bars
            // take the light backgrounds there are, none of them the blue.
            init_pair(1, COLOR_WHITE, COLOR_BLUE);
            init_pair(2, COLOR_BLACK, COLOR_WHITE);
            init_pair(3, COLOR_BLACK, COLOR_GREEN);
            init_pair(4, COLOR_BLACK, COLOR_CYAN);
            shown.styles[0].attributes = A_BOLD;
        }
        for (short i = 0; i < 4; ++i) shown.styles[i].pair = static_cast<short>(i + 1);
    } else {
        for (int i = 1; i < 4; ++i) shown.styles[i].attributes = A_REVERSE;
    }
}

void repaintEverything() {
    shown.repaintAll = true;
    shown.cursorShown = -1;
    clearok(curscr, TRUE);
}

void presentModel() {
    bool changed = shown.repaintAll || display.cursorChanged;
    for (int row = 0; row < screenRows; ++row) {
        if (!shown.repaintAll && !display.rowChanged[row]) continue;
        drawRow(row);
        display.rowChanged[row] = false;
        changed = true;
    }
    display.cursorChanged = false;
    shown.repaintAll = false;
    if (!changed) return;  // nothing to send: an idle pass writes nothing
    bool show = display.cursorVisible;
    leaveok(stdscr, show ? FALSE : TRUE);
    if (show) wmove(stdscr, display.cursorRow - 1, std::min(display.cursorCol, screenCols) - 1);
    wnoutrefresh(stdscr);
    doupdate();
    if (shown.cursorShown != static_cast<int>(show)) {
        curs_set(show ? 1 : 0);
        shown.cursorShown = show;
    }
}

void showSizeNotice(int lines, int cols) {
    std::string text = "msnedit needs at least " + std::to_string(screenCols) + " x " + std::to_string(screenRows) +
                       "; this terminal is " + std::to_string(cols) + " x " + std::to_string(lines) +
                       ". Make it larger to go on, or press Q to quit.";
    werase(stdscr);
    wattrset(stdscr, A_NORMAL);
    // Wrapped at blanks to the width there is, at most the screen's; what
    // does not fit is cut.
    int shownLines = 0, shownCols = 0;
    getmaxyx(stdscr, shownLines, shownCols);
    lines = std::min(lines, shownLines);
    cols = std::min({cols, shownCols, screenCols});
    int row = 0;
    std::string line, word;
    std::istringstream words(text);
    auto flush = [&] {
        if (row < lines) mvwaddnstr(stdscr, row++, 0, line.c_str(), cols);
        line.clear();
    };
    while (words >> word) {
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols) flush();
        line += (line.empty() ? "" : " ") + word;
    }
    flush();
    leaveok(stdscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    if (shown.cursorShown != 0) {
        curs_set(0);
        shown.cursorShown = 0;
    }
    shown.repaintAll = true;
}
