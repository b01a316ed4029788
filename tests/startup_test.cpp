// Start-up: the command tail and the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "mission/mission.h"
#include "tests/harness.h"

TEST(Startup, CommandTail) {
    struct Case {
        const char* tail;
        const char* base;
    } const cases[] = {
        {"", "None"},
        {"   ", "None"},
        {"  my mission ", "MY MISSION "},  // inner and trailing blanks stay
        {"  mymission", "MYMISSION"},
#ifdef _WIN32
        {"dir/Äb-c",
         "DIR/\x8E"
         "B-C"},  // only a-z change case; UTF-8 read into code page 437
#else
        {"dir/Äb-c", "DIR/ÄB-C"},  // only a-z change case; the bytes as they are (locale C)
#endif
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        resetEditor();
        EXPECT_EQ(runEditor(c.tail), scriptEnded);
        EXPECT_EQ(editor.missionFileBase, c.base) << '"' << c.tail << '"';
    }
}

TEST(Startup, CatalogueFromTheDirectory) {
    ScratchDir dir;
    for (const char* name : {"b.RDL", "A.rdl", "Zeta.Rdl", ".hidden.rdl", "notes.txt", "LEVEL01.RDL", "x.rdlx"})
        dir.write(name, "");
    std::filesystem::create_directory(dir.path() + "/x.rdl");
    resetEditor();
    runEditor();
    const char* expected[] = {"A", "LEVEL01", "Zeta", "b", "Level01", "Level02"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(editor.catalog[i], expected[i]) << i;
    EXPECT_EQ(editor.catalog[33], "LevelS3");
    EXPECT_EQ(editor.catalog[34], "");
    EXPECT_EQ(screenText(7, 2, 17), " 1   A           ");
    EXPECT_EQ(screenText(10, 2, 17), " 4   b           ");
}

TEST(Startup, AtMost226FilesFromTheDirectory) {
    for (int files : {226, 300}) {
        ScratchDir dir;
        for (int i = 0; i < files; ++i) dir.write('m' + std::to_string(1000 + i) + ".rdl", "");
        resetEditor();
        runEditor();
        EXPECT_EQ(editor.catalog[0], "m1000");
        EXPECT_EQ(editor.catalog[225], "m1225");
        EXPECT_EQ(editor.catalog[226], "Level01");
        EXPECT_EQ(editor.catalog[255], "LevelS3");
    }
}

// Linux names can hold what a mission file cannot carry. A name is listed
// only when a save gives it back unchanged as a level and as a secret level;
// the others are left out, and the built-in names follow the listed ones.
TEST(Startup, CatalogueLeavesOutNamesAMissionFileCannotCarry) {
    struct Case {
        std::string name;  // without ".rdl"
        bool listed;
    };
    const std::vector<Case> cases = {
        {"plain", true},
        {"a\rname = Hijacked", false},  // the saved line would split in two
        {"a\nb", false},
        {"name = Hijack", false},  // a key line: it would replace the title
        {"Types", false},
        {"num_levels = 0", false},  // it would drop the levels after it
        {"NUM_SECRETS", false},
        {"semi;colon", false},  // cut at the comment
        {"tab\there", false},
        {" lead", false},   // trimmed
        {"trail ", true},   // a level line is trimmed only outside ".rdl"
        {"com,ma", false},  // a secret line ends its name at the first comma
        {"end\x1amark", false},
        {"ctrl\x01"
         "a",
         true},  // shown as a glyph, carried as it is
        {"\xc3\x9cml\xc3\xa4ut", true},
        {"x", true},
        {"=", true},
    };
    ScratchDir dir;
    for (const auto& c : cases) dir.write(c.name + ".rdl", "");
    resetEditor();
    runEditor();
    std::vector<std::string> listed;
    for (int i = 0; i < listSize && editor.catalog[i] != "Level01"; ++i) listed.push_back(editor.catalog[i]);
    std::vector<std::string> expected;
    for (const auto& c : cases)
        if (c.listed) expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    // Each one listed reads back unchanged after a save.
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(listed[i]));
        editor.missionFileBase = "round";
        editor.missionLevels.fill("");
        editor.secretLevels.fill("");
        editor.missionLevels[0] = editor.secretLevels[0] = listed[i];
        editor.secretFrom[0] = 3;
        editor.numLevels = editor.numSecrets = 1;
        saveMission();
        editor.missionLevels.fill("");
        editor.secretLevels.fill("");
        editor.numLevels = editor.numSecrets = 0;
        std::string title = editor.missionName;
        loadMission();
        EXPECT_EQ(editor.missionLevels[0], listed[i]);
        EXPECT_EQ(editor.secretLevels[0], listed[i]);
        EXPECT_EQ(editor.secretFrom[0], 3);
        EXPECT_EQ(editor.numLevels, 1);
        EXPECT_EQ(editor.numSecrets, 1);
        EXPECT_EQ(editor.missionName, title);
    }
}
