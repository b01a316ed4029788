// The whole screen after start-up, cell by cell, and the frame and pane
// rules that shape it.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "console/display.h"
#include "core/editor_state.h"
#include "tests/cp437.h"
#include "tests/harness.h"

namespace {

const char* const startScreen[25] = {
    "╔═════════════════╗╔═══════════════════════════════════════╗╔══════════════════╗",
    "║   File:  None   ║║ Welcome to Vornacle by Pelmora v1.1.  ║║  Type:  Normal   ║",
    "╚═════════════════╝╚═══════════════════════════════════════╝╚══════════════════╝",
    "╔═════════════════╗╔═════════════╗╔══════════════════╗╔════════════════════════╗",
    "║     Levels      ║║   Change    ║║     Mission      ║║  Secret Levels From    ║",
    "╠═════════════════╣╠═════════════╣╠══════════════════╣╠════════════════════════╣",
    "║ 1               ║║ N - Name    ║║ 1                ║║ 1                0     ║",
    "║ 2   Level01     ║║ T - Type    ║║ 2                ║║ 2                0     ║",
    "║ 3   Level02     ║║ F - File    ║║ 3                ║║ 3                0     ║",
    "║ 4   Level03     ║║ Q - To Off  ║║ 4                ║║ 4                0     ║",
    "║ 5   Level04     ║╚═════════════╝║ 5                ║║ 5                0     ║",
    "║ 6   Level05     ║╔═════════════╗║ 6                ║║ 6                0     ║",
    "║ 7   Level06     ║║    Stats    ║║ 7                ║║ 7                0     ║",
    "║ 8   Level07     ║╠═════════════╣║ 8                ║║ 8                0     ║",
    "║ 9   Level08     ║║ Levels: 0   ║║ 9                ║╚════════════════════════╝",
    "║ 10  Level09     ║║ SLevels: 0  ║║ 10               ║╔════════════════════════╗",
    "║ 11  Level10     ║║ Mouse X: 1  ║║ 11               ║║       Controls         ║",
    "║ 12  Level11     ║║ Mouse Y: 1  ║║ 12               ║╠════════════════════════╣",
    "║ 13  Level12     ║╚═════════════╝║ 13               ║║ F1 - Load              ║",
    "║ 14  Level13     ║               ║ 14               ║║ F2 - Save              ║",
    "║ 15  Level14     ║               ║ 15               ║║ F3 - Save as ...       ║",
    "║ 16  Level15     ║               ║ 16               ║║ Enter - Place level    ║",
    "║ 17  Level16     ║               ║ 17               ║║ Space - Place level    ║",
    "║ 18  Level17     ║               ║ 18               ║║ Delete - Remove level  ║",
    "╚═════════════════╝               ╚══════════════════╝╚════════════════════════╝",
};

// Columns of each cell that shows the given bar colour on a row.
std::string highlightedColumns(int row, int colour) {
    std::string marks;
    for (int col = 1; col <= screenCols; ++col) marks += cellHighlight(row, col) == colour ? 'X' : '.';
    return marks;
}

std::string marks(int first, int last) {
    std::string m(screenCols, '.');
    for (int c = first; c <= last; ++c) m[c - 1] = 'X';
    return m;
}

class Screen : public ::testing::Test {
   protected:
    ScratchDir dir;
    void SetUp() override { resetEditor(); }
};

}  // namespace

TEST_F(Screen, StartScreenCellByCell) {
    headlessKey("");  // one idle pass
    EXPECT_EQ(runEditor(), scriptEnded);
    for (int row = 1; row <= screenRows; ++row) {
        std::string expected = toCp437(startScreen[row - 1]);
        ASSERT_EQ(expected.size(), 80u) << "fixture row " << row;
        EXPECT_EQ(screenRow(row), expected) << "row " << row;
    }
    // Each pane shows its bar on its first row, in its own colour, and nowhere else.
    EXPECT_EQ(highlightedColumns(7, 9), marks(2, 18));
    EXPECT_EQ(highlightedColumns(7, 10), marks(36, 53));
    EXPECT_EQ(highlightedColumns(7, 11), marks(56, 79));
    for (int row = 1; row <= screenRows; ++row) {
        if (row == 7) continue;
        for (int colour : {9, 10, 11}) EXPECT_EQ(highlightedColumns(row, colour), marks(1, 0)) << row;
    }
    EXPECT_FALSE(display.cursorVisible);
    EXPECT_EQ(editor.activePane, 1);
    EXPECT_EQ(editor.barPane, 1);
    EXPECT_EQ(editor.paneCursor[1], 0);
}

// With a few .rdl files the screen differs only in the catalogue's rows.
TEST_F(Screen, StartScreenWithLevelFiles) {
    for (const char* name : {"b.RDL", "A.rdl", ".hidden.rdl", "Zeta.Rdl", "notes.txt"}) dir.write(name, "");
    std::filesystem::create_directory(dir.path() + "/x.rdl");
    EXPECT_EQ(runEditor(), scriptEnded);
    std::vector<std::string> names = {"A", "Zeta", "b"};
    for (int i = 1; i <= 15; ++i) names.push_back(std::string("Level") + (i < 10 ? "0" : "") + std::to_string(i));
    for (int row = 1; row <= screenRows; ++row) {
        std::string expected = toCp437(startScreen[row - 1]);
        if (row >= 7 && row <= 24) {
            std::string field = " " + std::to_string(row - 6);
            field.resize(5, ' ');
            std::string name = names[row - 7];
            name.resize(12, ' ');
            expected.replace(1, 17, field + name);
        }
        EXPECT_EQ(screenRow(row), expected) << "row " << row;
    }
}

TEST_F(Screen, StartStateDefaults) {
    EXPECT_EQ(runEditor(), scriptEnded);
    EXPECT_EQ(editor.missionFileBase, "None");
    EXPECT_EQ(editor.missionName, "Welcome to Vornacle by Pelmora v1.1.");
    EXPECT_EQ(editor.missionType, "Normal");
    EXPECT_EQ(editor.numLevels, 0);
    EXPECT_EQ(editor.numSecrets, 0);
    EXPECT_EQ(editor.catalog[0], "");
    EXPECT_EQ(editor.catalog[1], "Level01");
    EXPECT_EQ(editor.catalog[27], "Level27");
    EXPECT_EQ(editor.catalog[28], "LevelS1");
    EXPECT_EQ(editor.catalog[30], "LevelS3");
    EXPECT_EQ(editor.catalog[31], "");
    EXPECT_EQ(editor.mousePresent, 0);
}

// Frame titles too wide for their box run over the borders as the console's
// line fitting says.
TEST_F(Screen, WideTitles) {
    struct Case {
        std::string base, name, type;
        int row;
        std::string expected;  // cells 1..80 of that row, readable form
    };
    const Case cases[] = {
        // 12-character file name: title of 19 from column 1, over both borders.
        {"ABCDEFGHIJKL", "x", "t", 2, "File:  ABCDEFGHIJKL"},
        // 13 or more: the title would start left of column 1; it starts there,
        // and the name box drawn next covers the rest, untitled or not.
        {"ABCDEFGHIJKLMNOPQRSTU", "", "t", 2, "File:  ABCDEFGHIJKL║        "},
        {"ABCDEFGHIJKLMNOPQRSTU", "x", "t", 2, "File:  ABCDEFGHIJKL║        "},
    };
    for (const Case& c : cases) {
        resetEditor();
        editor.missionFileBase = c.base;
        editor.missionName = c.name;
        editor.missionType = c.type;
        editor.listCapacity = 255;
        redrawScreen();
        std::string expected = toCp437(c.expected);
        EXPECT_EQ(screenText(c.row, 1, static_cast<int>(expected.size())), expected) << c.base;
    }
    // A type of 16 or more characters does not fit the rest of row 2: it is
    // written from column 1 of row 3; the type box's lines cover 61..80.
    resetEditor();
    editor.missionFileBase = "None";
    editor.missionName = "m";
    editor.missionType = "ABCDEFGHIJKLMNOP";
    redrawScreen();
    EXPECT_EQ(screenText(3, 1, 25), toCp437("Type:  ABCDEFGHIJKLMNOP══"));
    EXPECT_EQ(screenText(3, 61, 20), toCp437("╚══════════════════╝"));
}

TEST_F(Screen, EmptyMissionNameDrawsUntitledBox) {
    editor.missionFileBase = "None";
    editor.missionName = "";
    editor.missionType = "Normal";
    redrawScreen();
    EXPECT_EQ(screenText(2, 20, 41), toCp437("║") + std::string(39, ' ') + toCp437("║"));
}

TEST_F(Screen, PaneRowsNumbersNamesAndFromNumbers) {
    editor.listCapacity = 255;
    editor.missionFileBase = "None";
    editor.missionLevels[0] = "ABCDEFGHIJKLMNOP";  // cut to 12
    editor.paneTop[2] = 238;
    editor.missionLevels[255] = "last";
    editor.secretLevels[0] = "s";
    editor.secretFrom[0] = -32768;
    editor.secretFrom[1] = 100;
    redrawScreen();
    EXPECT_EQ(screenText(24, 36, 18), " 256 last         ");
    EXPECT_EQ(screenText(7, 56, 24), " 1   s           -32768 ");
    EXPECT_EQ(screenText(8, 56, 22), " 2   " + std::string(12, ' ') + " 100 ");
    editor.paneTop[2] = 0;
    drawMissionPane();
    EXPECT_EQ(screenText(7, 36, 17), " 1   ABCDEFGHIJKL");
    // A shorter "from" number leaves the old digits beyond its trailing blank.
    editor.secretFrom[1] = 5;
    drawSecretPane();
    EXPECT_EQ(screenText(8, 73, 5), " 5 0 ");  // the last 0 of 100 is still there
    // One digit shorter leaves nothing: the trailing blank covers it.
    editor.secretFrom[1] = 10;
    drawSecretPane();
    editor.secretFrom[1] = 5;
    drawSecretPane();
    EXPECT_EQ(screenText(8, 73, 5), " 5   ");
}

TEST_F(Screen, StatsOfThreeDigitCountsReachTheBorder) {
    editor.missionFileBase = "None";
    editor.numSecrets = 100;
    editor.numLevels = 100;
    editor.mouseX = 639;
    editor.mouseY = 349;
    redrawScreen();
    EXPECT_EQ(screenText(15, 22, 13), toCp437("Levels: 100 ║"));
    EXPECT_EQ(screenText(16, 22, 13), "SLevels: 100 ");  // trailing blank on column 34
    EXPECT_EQ(screenText(17, 22, 12), "Mouse X: 80 ");
    EXPECT_EQ(screenText(18, 22, 12), "Mouse Y: 25 ");
}
