// Start-up: the command tail and the catalogue's built-in names.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/editor_state.h"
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
        {"dir/Äb-c", "DIR/ÄB-C"},  // only a-z change case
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
