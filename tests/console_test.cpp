// The console's text rules (line end, scrolling, line fitting, number text)
// and its entry lines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/display.h"
#include "mission/mission.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

// Marks column 1 of each row with a letter, A on row 1 to Y on row 25, so that a scroll shows as a
// shifted letter. No line end is written, since that would itself scroll.
void fillRows() {
    for (int r = 1; r <= screenRows; ++r) {
        placeCursor(r, 1);
        writeText(std::string(1, static_cast<char>('A' + r - 1)));
    }
}

class Console : public ::testing::Test {
   protected:
    void SetUp() override { resetEditor(); }
};

}  // namespace

// An expected cursor column of 81 means a full row whose line end is still due. A text too long
// for the rest of its row moves to the next row whole: "abc" at column 79 has two columns left and
// ends before column 4 of the row below. From column 1 a text longer than a row is split instead:
// 82 characters fill row 5 and leave two on row 6.
TEST_F(Console, LineEndAndScrolling) {
    const std::string longText(82, 'q');
    struct Case {
        int row, col;
        const char* what;
        const char* text;
        bool endLine;
        int cursorRow, cursorCol;
        bool scrolled;
    } const cases[] = {
        {5, 3, "plain line end", "x", true, 6, 1, false},
        {23, 1, "line end on row 23", "", true, 24, 1, false},
        {24, 1, "line end on row 24 scrolls", "", true, 24, 1, true},
        {25, 1, "line end on row 25 scrolls", "", true, 24, 1, true},
        {25, 80, "column 80 of row 25 scrolls nothing", "z", false, 25, 81, false},
        {25, 80, "a further text does, by line fitting", "zy", false, 24, 3, true},
        {5, 79, "text longer than the room starts a new line", "abc", false, 6, 4, false},
        {5, 78, "text that fits stays", "abc", false, 5, 81, false},
        {5, 1, "longer than a row from column 1 runs on", longText.c_str(), false, 6, 3, false},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not per case, so the rows and the cursor must be reset here.
        resetEditor();
        fillRows();
        placeCursor(c.row, c.col);
        if (c.endLine)
            writeLine(c.text);
        else
            writeText(c.text);
        EXPECT_EQ(display.cursorRow, c.cursorRow) << c.what;
        EXPECT_EQ(display.cursorCol, c.cursorCol) << c.what;
        // Rows 1..24 move up one when scrolled; row 25 never moves.
        EXPECT_EQ(screenRow(1)[0], c.scrolled ? 'B' : 'A') << c.what;
        EXPECT_EQ(screenRow(25)[0], 'Y') << c.what;
        if (c.scrolled) {
            EXPECT_EQ(screenRow(23)[0], 'X') << c.what;
        }
    }
}

// The line end due at column 81 comes with the next character, not when column 80 is filled. So z
// stays on row 25, while y scrolls the screen and starts row 24.
TEST_F(Console, CharacterPastColumn80EndsTheLine) {
    placeCursor(25, 80);
    writeText("z");
    EXPECT_EQ(display.cursorCol, 81);
    for (char ch : std::string("yx")) writeText(std::string(1, ch));
    EXPECT_EQ(screenText(24, 1, 2), "yx");
    EXPECT_EQ(screenText(25, 80, 1), "z");
}

TEST_F(Console, ScrollBlanksRow24AndMovesBars) {
    fillRows();
    drawRectangle(8, 14 * 3 - 1, 100, 14 * 4 - 1, 9);  // around row 4
    placeCursor(24, 1);
    lineEnd();
    EXPECT_EQ(screenRow(24), std::string(80, ' '));
    EXPECT_EQ(cellHighlight(3, 2), 9);
    EXPECT_EQ(cellHighlight(4, 2), 0);
}

TEST_F(Console, NumberText) {
    // A blank stands where a minus would, and another follows the number.
    struct Case {
        int value;
        const char* text;
    } const cases[] = {{0, " 0 "}, {5, " 5 "}, {100, " 100 "}, {-3, "-3 "}, {-32768, "-32768 "}, {32767, " 32767 "}};
    for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text);
    placeCursor(3, 10);
    writeNumberLine(-7);
    EXPECT_EQ(screenText(3, 10, 4), "-7  ");
    EXPECT_EQ(display.cursorRow, 4);
}

TEST_F(Console, WrittenCellsEraseBarPixels) {
    drawRectangle(12, 83, 136, 97, 9);  // the catalogue bar on row 7
    EXPECT_EQ(cellHighlight(7, 5), 9);
    placeCursor(7, 5);
    writeText("x");
    EXPECT_EQ(cellHighlight(7, 5), 0);
    EXPECT_EQ(cellHighlight(7, 6), 9);
    drawRectangle(12, 83, 136, 97, 0);  // colour 0 erases
    EXPECT_EQ(cellHighlight(7, 6), 0);
    clearScreen();
    EXPECT_EQ(display.cursorRow, 1);
    EXPECT_EQ(display.cursorCol, 1);
}

// Entry lines: what is typed, what comes back, and what the screen shows.
TEST_F(Console, TextEntries) {
    // The cases fix the grammar: a comma is text only inside quotes, the closing quote may be left
    // out, and text after a closing quote is refused. Esc discards what was typed so far;
    // Backspace with nothing to delete and the up key change nothing.
    struct Case {
        std::vector<std::string> keys;
        const char* value;
        int refusals;
    } const cases[] = {
        {{"a", "b", "c", keys::enter}, "abc", 0},
        {{" ", "a", " ", "b", " ", keys::enter}, "a b", 0},
        {{keys::enter}, "", 0},
        {{"\"", "a", ",", "b", "\"", " ", keys::enter}, "a,b", 0},
        {{"\"", "a", "b", keys::enter}, "ab", 0},
        {{"a", ",", "b", keys::enter, "x", keys::enter}, "x", 1},
        {{"\"", "a", "\"", "b", keys::enter, "\"", "\"", keys::enter}, "", 1},
        {{"a", "b", keys::backspace, "c", keys::enter}, "ac", 0},
        {{"a", "b", keys::esc, "x", "y", keys::enter}, "xy", 0},
        {{keys::backspace, "a", keys::up, keys::enter}, "a", 0},
        {{std::string(1, char(0x82)), keys::enter}, "\x82", 0},  // a CP437 byte as typed
    };
    for (const Case& c : cases) {
        resetEditor();
        // The keys are queued before enterText runs. A refused case holds a second entry, because
        // enterText asks again until one is accepted.
        for (const auto& key : c.keys) headlessKey(key);
        placeCursor(2, 3);
        EXPECT_EQ(enterText(), c.value);
        // No key left over shows that the entry ended at the last Enter, not at an earlier one.
        EXPECT_EQ(headlessStepsLeft(), 0);
        // Refused: the entry's line end, one more, "Redo from start" and a line end.
        EXPECT_EQ(display.cursorRow, 3 + 2 * c.refusals + c.refusals) << c.value;
        if (c.refusals) {
            // The entry stands on row 2, its line end leads to row 3, and the extra one puts the
            // message on row 4.
            EXPECT_EQ(screenText(4, 1, 15), "Redo from start");
        }
        EXPECT_FALSE(display.cursorVisible);
    }
}

TEST_F(Console, EntryEchoesAndShowsItsCursor) {
    headlessKeys("ab");
    placeCursor(2, 21);
    EXPECT_THROW(enterText(), ProgramEnd);  // the script ends mid-entry
    EXPECT_EQ(screenText(2, 21, 2), "ab");
    EXPECT_TRUE(display.cursorVisible);
    EXPECT_EQ(display.cursorCol, 23);
}

TEST_F(Console, EntryStopsAtTheRowsEnd) {
    // Columns 77 to 80 hold four characters; e and f are dropped rather than wrapped to row 3.
    placeCursor(2, 77);
    headlessKeys("abcdef\r");
    EXPECT_EQ(enterText(), "abcd");
    EXPECT_EQ(screenText(2, 77, 4), "abcd");
    EXPECT_EQ(screenRow(3).substr(0, 2), "  ");
}

TEST_F(Console, IntegerEntries) {
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The range is tested after
    // rounding, so -32768.5 is accepted as -32768, while 32767.5 becomes 32768 and overflows.
    struct Case {
        const char* typed;
        int value;
        const char* firstFailure;  // nullptr, "Overflow" or "Redo from start"
    } const cases[] = {
        {"12", 12, nullptr},
        {"  -5 ", -5, nullptr},
        {"", 0, nullptr},
        {"+7", 7, nullptr},
        {"2.5", 2, nullptr},
        {"3.5", 4, nullptr},
        {"-2.5", -2, nullptr},
        {"1e2", 100, nullptr},
        {"1D2", 100, nullptr},
        {".5", 0, nullptr},
        {"32767", 32767, nullptr},
        {"-32768", -32768, nullptr},
        {"32768", 0, "Overflow"},
        {"-40000", 0, "Overflow"},
        {"1e9", 0, "Overflow"},
        {"abc", 0, "Redo from start"},
        {"1 2", 0, "Redo from start"},
        {"1,2", 0, "Redo from start"},
        {"\"3\"", 0, "Redo from start"},
        {"5x", 0, "Redo from start"},
        {"-", 0, "Redo from start"},
        {"1e", 0, "Redo from start"},
        {"32767.5", 0, "Overflow"},
        {"-32768.5", -32768, nullptr},  // half to even
        {"-32768.6", 0, "Overflow"},
        {"1.2.3", 0, "Redo from start"},
        {"1 e2", 0, "Redo from start"},
    };
    for (const Case& c : cases) {
        resetEditor();
        headlessKeys(std::string(c.typed) + "\r");
        // A refused entry is asked for again, and the 9 answers that.
        if (c.firstFailure) headlessKeys("9\r");
        // Column 73 leaves eight columns, just enough for -32768.5.
        placeCursor(10, 73);
        int expected = c.firstFailure ? 9 : c.value;
        EXPECT_EQ(enterInteger(), expected) << c.typed;
        if (c.firstFailure) {
            // From row 10 the entry's line end and one more lead to row 12. "Overflow" takes that
            // row and moves "Redo from start" to row 13.
            EXPECT_EQ(screenText(12, 1, 15).substr(0, strlen(c.firstFailure)), c.firstFailure) << c.typed;
            if (std::string(c.firstFailure) == "Overflow") {
                EXPECT_EQ(screenText(13, 1, 15), "Redo from start");
            }
        }
    }
}

// What both grammars take, the entry and a mission file's count round alike,
// on the digits: a long entry (a field from column 1) rounds past what a
// double holds.
TEST_F(Console, IntegerEntryRoundsAsAMissionFileDoes) {
    // As a double, 2.5000000000000000001 would be exactly 2.5 and round to 2. For 0.0045e3
    // readNumber keeps the digits 45 with the point at -2; the exponent moves it to 1, giving 4.5,
    // which rounds to the even 4.
    const std::pair<const char*, int> cases[] = {
        {"2.5000000000000000001", 3},
        {"-2.5000000000000000001", -3},
        {"2.4999999999999999999", 2},
        {"0.5", 0},
        {"1.5", 2},
        {"0.0045e3", 4},
        {"25e-1", 2},
        {"1.23456e4", 12346},
        {"0.00032767e8", 32767},
        {"-32767.5", -32768},
        {".5000000000000000000000001", 1},
        {"123456789e-4", 12346},
        {"1e-99999999999", 0},
    };
    for (const auto& [typed, value] : cases) {
        resetEditor();
        headlessKeys(std::string(typed) + "\r");
        // Column 1 gives the longer texts room; the row's end would cut them.
        placeCursor(10, 1);
        EXPECT_EQ(enterInteger(), value) << typed;
        EXPECT_EQ(readNumber(typed), value) << typed;
    }
    // Past the range: the entry asks again, the file takes the limit.
    resetEditor();
    headlessKeys("1e99999999999\r5\r");
    placeCursor(10, 1);
    EXPECT_EQ(enterInteger(), 5);
    EXPECT_EQ(screenText(12, 1, 8), "Overflow");
    // readNumber takes no more exponent digits once the exponent has reached its limit, here at
    // 99999999, so a longer run of digits cannot overflow it.
    EXPECT_EQ(readNumber("1e99999999999"), 32767);
}
