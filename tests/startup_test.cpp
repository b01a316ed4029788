// Start-up: the command tail and the catalogue's built-in names.
#include <gtest/gtest.h>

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
