// Moving the selection: one table of key sequences and where the bar ends.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "console/display.h"
#include "core/editor_state.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

// Entries count from 0 and screen rows from 1. A pane's list begins on row 7, so barRow is 7 +
// cursor - top throughout the table: top 238 with cursor 243 gives row 12.
struct Expect {
    int pane, top, cursor, barRow;
};

struct Case {
    const char* what;
    const char* keys;  // words: up down left right home end pgup pgdn tab stab centre, xNN for
                       // scan code NN, anything else typed as is; "*n" repeats a word n times
    Expect expect;
};

const std::map<std::string, std::string> named = {
    {"up", keys::up},     {"down", keys::down},     {"left", keys::left},     {"right", keys::right},
    {"home", keys::home}, {"end", keys::end},       {"pgup", keys::pgUp},     {"pgdn", keys::pgDn},
    {"tab", keys::tab},   {"stab", keys::shiftTab}, {"centre", keys::centre},
};

// Gives one key text per press, in order. "down*18" splits at the star into the word "down" and
// the count 18; the digits are required, since std::stoi throws without them.
std::vector<std::string> parseKeys(const std::string& words) {
    std::vector<std::string> out;
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        int count = 1;
        if (auto star = word.find('*'); star != std::string::npos) {
            count = std::stoi(word.substr(star + 1));
            word.resize(star);
        }
        // Names are looked up first, then scan codes: "x70" becomes hexadecimal 0x70, while a lone
        // "x" fails the length test and stays a typed letter.
        std::string key = word;
        if (named.count(word))
            key = named.at(word);
        else if (word.size() == 3 && word[0] == 'x')
            key = extendedKey(static_cast<uint8_t>(std::stoi(word.substr(1), nullptr, 16)));
        for (int i = 0; i < count; ++i) out.push_back(key);
    }
    return out;
}

// The screen row where the active pane's bar shows, from the display model.
int barRowOnScreen(int pane) {
    // Panes count from 1, so entry 0 only fills the place.
    const int probeCol[] = {0, 10, 40, 60};
    // 0 stands for no bar and -1 for more than one. The loop goes through all rows instead of
    // stopping at the first match, so a bar left behind on a second row fails the comparison too.
    int found = 0;
    for (int row = 1; row <= screenRows; ++row)
        if (cellHighlight(row, probeCol[pane]) == pane + 8) found = found ? -1 : row;
    return found;
}

// Panes 1 and 2 show 18 rows and pane 3 shows 8, so the last tops are 256 - 18 = 238 and 256 - 8 =
// 248. In "down*23 up*18" the downs leave top 6 and cursor 23; 17 ups reach row 7 and the last one
// scrolls to top 5. The digit 3 case first puts both panes on cursor 2: ending in pane 2 on cursor
// 3 shows that the pane changes before the row moves.
const Case cases[] = {
    {"down once", "down", {1, 0, 1, 8}},
    {"up at the top stays", "up", {1, 0, 0, 7}},
    {"down past the last row scrolls", "down*18", {1, 1, 18, 24}},
    {"down on entry 255 stays", "end down*18", {1, 238, 255, 24}},
    {"up on row 7 scrolls up", "down*23 up*18", {1, 5, 5, 7}},
    {"up on row 7 with top 5", "down*23 up*19", {1, 4, 4, 7}},
    {"end keeps the bar row", "down end", {1, 238, 239, 8}},
    {"pgdn stops at 238", "pgdn*14", {1, 238, 238, 7}},
    {"pgdn from 230", "down*247 pgdn", {1, 238, 255, 24}},
    {"pgup from 10 to 0", "down*27 pgup", {1, 0, 17, 24}},
    {"home", "down*27 home", {1, 0, 17, 24}},
    {"tab to mission", "tab", {2, 0, 0, 7}},
    {"tab wraps to catalogue", "tab*3", {1, 0, 0, 7}},
    {"shift tab wraps to secret", "stab", {3, 0, 0, 7}},
    {"left wraps", "left", {3, 0, 0, 7}},
    {"right from secret wraps", "left right", {1, 0, 0, 7}},
    {"home on pane 2 row 6 selects 5", "tab down*5 home", {2, 0, 5, 12}},
    {"end there selects 243", "tab down*5 end", {2, 238, 243, 12}},
    {"secret end", "stab end", {3, 248, 248, 7}},
    {"secret pgdn from 245", "stab end up*4 pgdn", {3, 248, 248, 7}},
    {"secret pgup", "stab end pgup", {3, 240, 240, 7}},
    {"secret down past row 14", "stab down*8", {3, 1, 8, 14}},
    {"secret entry 255 stays", "stab end down*9", {3, 248, 255, 14}},
    {"digit 2 and 8", "2 2 8", {1, 0, 1, 8}},
    {"digit 6 and 4", "6 6 4", {2, 0, 0, 7}},
    {"digit 3: pane then row", "tab 2 2 stab 2 2 3", {2, 0, 3, 10}},
    {"digit 1 wraps and moves", "1", {3, 0, 1, 8}},
    {"digit 7 wraps, stays on top", "7", {3, 0, 0, 7}},
    {"digit 9", "2 9", {2, 0, 0, 7}},
    {"5 and keypad centre do nothing", "2 5 centre", {1, 0, 1, 8}},
    // The whole key text is upper-cased: these act as the keys 0x20 below.
    {"alt f9 as down", "x70", {1, 0, 1, 8}},
    {"alt f1 as up", "down x68", {1, 0, 0, 7}},
    {"alt f4 as left", "x6B", {3, 0, 0, 7}},
    {"alt f6 as right", "x6D", {2, 0, 0, 7}},
    {"alt f8 as end", "x6F", {1, 238, 238, 7}},
    {"alt f10 as pgdn", "x71", {1, 18, 18, 7}},
    {"alt f2 as pgup", "x71 x69", {1, 0, 0, 7}},
    {"ctrl f10 as home", "x71 x67", {1, 0, 0, 7}},
    {"unknown keys do nothing", "x x99 x01 %", {1, 0, 0, 7}},
};

}  // namespace

TEST(Navigation, KeySequences) {
    for (const Case& c : cases) {
        ScratchDir dir;
        resetEditor();
        for (const std::string& key : parseKeys(c.keys)) headlessKey(key);
        // All keys are queued before the run. ASSERT leaves the whole test, so the cases after one
        // that ends otherwise are not tried.
        ASSERT_EQ(runEditor(), scriptEnded) << c.what;
        int p = c.expect.pane;
        EXPECT_EQ(editor.activePane, p) << c.what;
        EXPECT_EQ(editor.paneTop[p], c.expect.top) << c.what;
        EXPECT_EQ(editor.paneCursor[p], c.expect.cursor) << c.what;
        EXPECT_EQ(barRowOnScreen(p), c.expect.barRow) << c.what;
        // A requested move must be used up even where an edge stops it, as in "up at the top
        // stays".
        EXPECT_EQ(editor.moveRows, 0) << c.what;
        EXPECT_EQ(editor.movePane, 0) << c.what;
    }
}

// Two downs put pane 1 on cursor 2, row 9; after the tab, one down puts pane 2 on cursor 1, row 8,
// and both bars stay on the screen.
TEST(Navigation, BarOfThePaneLeftBehindStays) {
    ScratchDir dir;
    resetEditor();
    for (const auto& key : {keys::down, keys::down, keys::tab, keys::down}) headlessKey(key);
    runEditor();
    EXPECT_EQ(barRowOnScreen(1), 9);
    EXPECT_EQ(barRowOnScreen(2), 8);
    EXPECT_EQ(editor.paneCursor[1], 2);
}

TEST(Navigation, ScrolledPaneShowsItsWindow) {
    ScratchDir dir;
    resetEditor();
    for (int i = 0; i < 18; ++i) headlessKey(keys::down);
    runEditor();
    // The 18th down scrolls the top to 1. The number shown is one above the entry's index: entry 1
    // on row 7 reads 2, entry 18 on row 24 reads 19.
    EXPECT_EQ(screenText(7, 2, 17), " 2   Level01     ");
    EXPECT_EQ(screenText(24, 2, 17), " 19  Level18     ");
}

TEST(Navigation, LowerCaseQuitEndsAtOnce) {
    for (const std::string quit : {"q", "Q"}) {
        ScratchDir dir;
        resetEditor();
        headlessKey(quit);
        headlessKey(keys::down);
        EXPECT_EQ(runEditor(), 0) << quit;
        // The down queued behind the quit key is still unread.
        EXPECT_EQ(headlessStepsLeft(), 1);
    }
}
