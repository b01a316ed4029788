// Placing, inserting and deleting, with the count rules, and the commands
// that change the type, the file name and the title.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "console/display.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "tests/cp437.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

// Runs the editor on a script made of words: catN selects catalogue entry N
// (pane 1, from the top), misN / secN select slot N of pane 2 / 3, "place",
// "ins", "del", "enter", "esc", and anything else is typed as it stands.
void script(const std::string& words) {
    // The keys are only queued here and played later by runEditor. Pane and cursors are therefore
    // a forecast, counted from pane 1 with each cursor on slot 0, so a script has to start from a
    // fresh editor and be the first to move in it.
    std::istringstream in(words);
    std::string w;
    int pane = 1;
    int cursor[4] = {0, 0, 0, 0};
    auto select = [&](int p, int slot) {
        while (pane != p) {
            headlessKey(keys::tab);
            // Tab goes round 1, 2, 3, 1, so getting from pane 3 back to pane 2 takes two tabs.
            pane = pane % 3 + 1;
        }
        // Each pane keeps its own cursor, so only the difference is walked: after mis2, a later
        // mis1 sends one up, even if other panes were visited in between. At most one of the two
        // loops runs.
        for (; cursor[p] < slot; ++cursor[p]) headlessKey(keys::down);
        for (; cursor[p] > slot; --cursor[p]) headlessKey(keys::up);
    };
    // Words are split at white space, so a typed text cannot hold a blank, and one that begins
    // with cat, mis or sec is taken as a selection and needs a number after it. "place" and
    // "enter" send the same key; the two words only tell the reader whether a name is placed or an
    // entry is finished.
    while (in >> w) {
        if (w.rfind("cat", 0) == 0)
            select(1, std::stoi(w.substr(3)));
        else if (w.rfind("mis", 0) == 0)
            select(2, std::stoi(w.substr(3)));
        else if (w.rfind("sec", 0) == 0)
            select(3, std::stoi(w.substr(3)));
        else if (w == "place")
            headlessKey(keys::enter);
        else if (w == "space")
            headlessKey(keys::space);
        else if (w == "ins")
            headlessKey(keys::insert);
        else if (w == "del")
            headlessKey(keys::del);
        else if (w == "enter")
            headlessKey(keys::enter);
        else if (w == "esc")
            headlessKey(keys::esc);
        else
            headlessKeys(w);
    }
}

// Joins the first n slots with commas, an empty one as "-": a name in slot 0 and n = 3 give
// "Level01,-,-".
std::string listText(const LevelList& list, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (list[i].empty() ? std::string("-") : list[i]) + (i + 1 < n ? "," : "");
    return out;
}

}  // namespace

// The two lists count differently. In the mission list three placements and an Insert make 4, and
// filling the opened slot makes 5; in the secret list the same steps stay at 4. A count is not the
// last used slot either: one secret placed in slot 5 counts 1. The digits after a secret "place"
// answer the number entry that follows it, and "enter" closes that entry.
TEST(Editing, CountRules) {
    struct Case {
        const char* what;
        const char* script;  // catalogue: 0 empty, 1 Level01, 2 Level02, ...
        const char* missions;
        int numLevels;
        const char* secrets;
        int numSecrets;
    } const cases[] = {
        {"three placements", "cat1 mis0 place mis1 place mis2 place", "Level01,Level01,Level01,-", 3, "-", 0},
        {"placing over a filled slot", "cat1 mis0 place mis1 place mis2 place cat4 mis1 space",
         "Level01,Level04,Level01,-", 3, "-", 0},
        {"insert opens and counts, placing there counts again",
         "cat1 mis0 place cat2 mis1 place cat3 mis2 place mis1 ins", "Level01,-,Level02,Level03", 4, "-", 0},
        {"... placing into it", "cat1 mis0 place cat2 mis1 place cat3 mis2 place mis1 ins cat4 mis1 place",
         "Level01,Level04,Level02,Level03", 5, "-", 0},
        {"secret insert then place keeps the count",
         "cat1 sec0 place 1 enter cat2 sec1 place 2 enter cat3 sec2 place 3 enter sec1 ins cat4 sec1 place 4 enter",
         "-", 0, "Level01,Level04,Level02,Level03", 4},
        {"secret placement below the count does not count", "cat1 sec5 place enter", "-", 0, "-,-,-,-,-,Level01", 1},
        {"delete closes the gap", "cat1 mis0 place cat2 mis1 place cat3 mis2 place mis1 del", "Level01,Level03,-,-", 2,
         "-", 0},
        {"delete on an empty slot keeps the count and moves up", "cat1 mis0 place cat2 mis2 place mis1 del",
         "Level01,Level02,-", 2, "-", 0},
        {"placing an empty name counts, and over a filled slot keeps the count",
         "cat1 mis0 place cat0 mis1 place mis0 place", "-,-,-", 2, "-", 0},
        {"enter, space and delete in pane 1 do nothing", "cat1 place space del", "-", 0, "-", 0},
    };
    for (const Case& c : cases) {
        // Each case gets a directory and an editor of its own, so neither files nor counts carry
        // over to the next one.
        ScratchDir dir;
        resetEditor();
        script(c.script);
        // Any other status means the program ended before the keys ran out, and the lists would
        // show a script cut short.
        ASSERT_EQ(runEditor(), scriptEnded) << c.what;
        // The expected text also sets how many slots are compared, one more than its commas: "-"
        // checks slot 0 alone, "-,-,-,-,-,Level01" checks six.
        int nm = std::count(c.missions, c.missions + strlen(c.missions), ',') + 1;
        int ns = std::count(c.secrets, c.secrets + strlen(c.secrets), ',') + 1;
        EXPECT_EQ(listText(editor.missionLevels, nm), c.missions) << c.what;
        EXPECT_EQ(editor.numLevels, c.numLevels) << c.what;
        EXPECT_EQ(listText(editor.secretLevels, ns), c.secrets) << c.what;
        EXPECT_EQ(editor.numSecrets, c.numSecrets) << c.what;
    }
}

TEST(Editing, SecretFromNumbersMoveWithTheirNames) {
    ScratchDir dir;
    resetEditor();
    // The numbers 7, 100 and -3 belong to slots 0, 1 and 2. Deleting slot 0 has to move names and
    // numbers up together and leave 0 in the slot set free.
    script("cat1 sec0 place 7 enter cat2 sec1 place 100 enter cat3 sec2 place -3 enter sec0 del");
    runEditor();
    EXPECT_EQ(listText(editor.secretLevels, 3), "Level02,Level03,-");
    EXPECT_EQ(editor.secretFrom[0], 100);
    EXPECT_EQ(editor.secretFrom[1], -3);
    EXPECT_EQ(editor.secretFrom[2], 0);
    EXPECT_EQ(editor.numSecrets, 2);
    // The shorter number shows over the longer one's digits until a redraw.
    EXPECT_EQ(screenText(7, 73, 5), " 100 ");
    // The row held " 100 " from column 73. The moved number covers three cells with "-3 ", its
    // minus sign in the column a positive number leaves blank, so the last 0 of 100 stays in
    // column 76.
    EXPECT_EQ(screenText(8, 73, 5), "-3 0 ");
}

TEST(Editing, FromEntryOnTheSlotsOwnRow) {
    ScratchDir dir;
    resetEditor();
    // No "enter" follows the 4, so the keys run out while the entry is still open and the screen
    // can be checked in that state.
    script("cat1 sec7 place 4");
    runEditor();
    // The entry waits on row 14, column 73, with the name already shown.
    EXPECT_TRUE(display.cursorVisible);
    EXPECT_EQ(display.cursorRow, 14);
    EXPECT_EQ(display.cursorCol, 74);
    // Slots count from 0 but show from 1, so slot 7 reads 8. The 18 cells run from column 56 to
    // 73, which puts the typed 4 in the last one and the cursor just after it.
    EXPECT_EQ(screenText(14, 56, 18), " 8   Level01     4");
}

TEST(Editing, InsertAndDeleteAtTheEnds) {
    ScratchDir dir;
    resetEditor();
    headlessKey(keys::tab);
    headlessKey(keys::end);
    for (int i = 0; i < 17; ++i) headlessKey(keys::down);  // slot 255
    headlessKey(keys::enter);                              // places catalogue entry 0 (empty): counts
    runEditor();
    EXPECT_EQ(editor.paneCursor[2], 255);
    EXPECT_EQ(editor.numLevels, 1);
    // A name at 255 moves to the cursor on Insert.
    editor.missionLevels[255] = "edge";
    // From here on the state is set by hand and the commands are called directly. They find their
    // slot through the active pane and that pane's cursor, so both have to be set; paneCursor is
    // indexed by pane number.
    editor.paneCursor[2] = 10;
    editor.activePane = 2;
    insertEntry();
    EXPECT_EQ(editor.missionLevels[10], "edge");
    EXPECT_EQ(editor.missionLevels[255], "");
    EXPECT_EQ(editor.numLevels, 2);
    // Insert on 255 only counts; Delete there only empties it.
    editor.paneCursor[2] = 255;
    editor.missionLevels[255] = "last";
    // There is no slot after 255 to shift into, so the name stays while the count goes from 2 to
    // 3; the Delete below brings it back to 2.
    insertEntry();
    EXPECT_EQ(editor.missionLevels[255], "last");
    EXPECT_EQ(editor.numLevels, 3);
    deleteEntry();
    EXPECT_EQ(editor.missionLevels[255], "");
    EXPECT_EQ(editor.numLevels, 2);
}

TEST(Editing, NamingAnEmptyCatalogueEntry) {
    ScratchDir dir;
    resetEditor();
    // The catalogue cursor starts on entry 0, the empty one, so the first "ins" needs no
    // selection. The second is tried on a named entry, which must come out unchanged.
    script("ins Mine enter cat1 ins x enter");
    runEditor();
    EXPECT_EQ(editor.catalog[0], "Mine");
    EXPECT_EQ(editor.catalog[1], "Level01");  // a name is never changed
    // The typed text stays where it was typed, one column left of the names.
    EXPECT_EQ(screenText(7, 6, 4), "Mine");
}

// "normal" in any mix of case turns into "anarchy"; whatever else is held, the empty text and
// unknown types included, turns into lower-case "normal".
TEST(Editing, TypeToggle) {
    struct Case {
        const char* before;
        const char* after;
    } const cases[] = {{"Normal", "anarchy"}, {"NORMAL", "anarchy"}, {"normal", "anarchy"},
                       {"anarchy", "normal"}, {"", "normal"},        {"coop", "normal"}};
    for (const Case& c : cases) {
        ScratchDir dir;
        resetEditor();
        // The command is dispatched without start-up, so the panes are set by hand first.
        editor.barPane = 1;
        editor.activePane = 1;
        editor.missionType = c.before;
        dispatchKeyText("T");
        EXPECT_EQ(editor.missionType, c.after) << c.before;
    }
    ScratchDir dir;
    resetEditor();
    headlessKey("t");
    runEditor();
    // screenText counts cells of one byte, while a box glyph takes three bytes in UTF-8; toCp437
    // brings the expected text down to the same 20 bytes.
    EXPECT_EQ(screenText(2, 61, 20), toCp437("║ Type:  anarchy   ║"));
}

TEST(Editing, FileAndNameEntries) {
    ScratchDir dir;
    resetEditor();
    script("f demo enter n Big enter");
    runEditor();
    EXPECT_EQ(editor.missionFileBase, "demo");
    EXPECT_EQ(editor.missionName, "Big");
    EXPECT_EQ(screenText(2, 1, 19), toCp437("║   File:  demo   ║"));
    // The title is centred in the 39 cells between the borders: (39 - 3) / 2 leaves 18 blanks on
    // each side of "Big".
    EXPECT_EQ(screenText(2, 20, 41), toCp437("║") + std::string(18, ' ') + "Big" + std::string(18, ' ') + toCp437("║"));

    resetEditor();
    script("f enter n enter");
    runEditor();
    EXPECT_EQ(editor.missionFileBase, "None");  // an empty entry keeps the name
    EXPECT_EQ(editor.missionName, "");          // but empties the title
    // The box shows the title now held: none.
    EXPECT_EQ(screenText(2, 20, 41), toCp437("║") + std::string(39, ' ') + toCp437("║"));
    EXPECT_EQ(screenText(1, 20, 3), toCp437("╔══"));
    EXPECT_EQ(screenText(3, 20, 3), toCp437("╚══"));

    // So also after Esc empties what was typed.
    resetEditor();
    // Esc clears the text but leaves the entry open, so it is the Enter after it that stores the
    // empty title.
    script("n abc esc enter");
    runEditor();
    EXPECT_EQ(editor.missionName, "");
    EXPECT_EQ(screenText(2, 20, 41), toCp437("║") + std::string(39, ' ') + toCp437("║"));
}

TEST(Editing, LoadWithEmptyEntryEmptiesTheLists) {
    ScratchDir dir;
    resetEditor();
    script("cat1 mis0 place");
    // Sent directly because script has no word for F1 and would type it as two characters.
    headlessKey(keys::f1);
    headlessKey(keys::enter);
    runEditor();
    EXPECT_EQ(editor.missionLevels[0], "");
    EXPECT_EQ(editor.numLevels, 0);
    EXPECT_EQ(editor.missionFileBase, "None");
    EXPECT_EQ(editor.missionName, "Welcome to Vornacle by Pelmora v1.1.");
}
