#include <gtest/gtest.h>

#include "core/editor_state.h"
#include "tests/harness.h"

TEST(Startup, EmptyDirectoryScreen) {
    ScratchDir dir;
    resetEditor();
    EXPECT_EQ(runEditor(), scriptEnded);
    EXPECT_EQ(editor.missionFileBase, "None");
    EXPECT_EQ(editor.catalog[0], "");
    EXPECT_EQ(editor.catalog[1], "Level01");
    EXPECT_EQ(editor.catalog[30], "LevelS3");
    for (int r = 1; r <= 25; ++r) printf("%s\n", screenRow(r).c_str());
}
