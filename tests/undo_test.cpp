// Undo and redo of every change: the screen and the bytes that F2 would
// write after the change, after its undo and after its redo; the unsaved
// mark as undo reaches the saved mission; and the length of the history.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/editor_state.h"
#include "mission/mission.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

using namespace keys;
const std::string cr = "\r", undo = "\x1f", redo = "\x19";

const std::string demo =
    "name = Demo\r\ntype = normal\r\nnum_levels = 3\r\nalpha.rdl\r\nbeta.rdl\r\ngamma.rdl\r\n"
    "num_secrets = 2\r\nsecret1.rdl,1\r\nsecret2.rdl,2\r\n";

// A key text, a run of typed characters, or a mouse step (buttons, col, row).
struct Step {
    std::string keys;
    int buttons = -1;
    int col = 0, row = 0;
};
Step k(const std::string& key) { return Step{key}; }
Step typed(const std::string& text) { return Step{text, -2}; }
Step mouse(int buttons, int col, int row) { return Step{"", buttons, col, row}; }

struct UndoCase {
    const char* name;
    std::vector<Step> before;  // brings the editor to where the change is made
    std::vector<Step> change;
};

void feed(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.buttons == -2)
            headlessKeys(step.keys);
        else if (step.buttons >= 0)
            headlessMouse(step.buttons, (step.col - 1) * 8 + 3, (step.row - 1) * 14 + 5);
        else
            headlessKey(step.keys);
    }
}

struct Seen {
    std::vector<std::string> rows;
    std::string bytes;  // what F2 would write
    std::string folder;
    bool changed = false;
};

Seen seen(const std::string& dir) {
    Seen s;
    // The pointer's place ("Mouse X:", "Mouse Y:") is no part of the mission.
    for (int r = 1; r <= 25; ++r)
        s.rows.push_back(r == 17 || r == 18 ? screenRow(r).replace(21, 13, 13, ' ') : screenRow(r));
    Mission mission = heldMission();
    compactMission(mission);
    s.bytes = missionFileName() + "\n" + missionBytes(mission, editor.versionSuffix);
    s.folder = std::filesystem::relative(std::filesystem::current_path(), dir).string();
    s.changed = editor.missionChanged;
    return s;
}

// The editor run over the case's steps and then these, in a folder of its own.
Seen runWith(const UndoCase& c, const std::vector<Step>& after, bool withChange = true) {
    ScratchDir dir;
    dir.write("alpha.rdl", "x");
    dir.write("DEMO.msn", demo);
    dir.write("other.msn", "name = Other\r\nnum_levels = 1\r\nzeta.rdl\r\n");
    resetEditor();
    headlessMouseAvailable(true);
    feed(c.before);
    if (withChange) feed(c.change);
    feed(after);
    runEditor("demo");
    return seen(dir.path());
}

class UndoTest : public ::testing::TestWithParam<UndoCase> {};

void expectSame(const Seen& a, const Seen& b, const char* when) {
    for (size_t r = 0; r < a.rows.size(); ++r) EXPECT_EQ(a.rows[r], b.rows[r]) << when << ", row " << r + 1;
    EXPECT_EQ(a.bytes, b.bytes) << when;
    EXPECT_EQ(a.folder, b.folder) << when;
    EXPECT_EQ(a.changed, b.changed) << when;
}

}  // namespace

TEST_P(UndoTest, BackAndForward) {
    const UndoCase& c = GetParam();
    Seen before = runWith(c, {}, false);
    Seen changed = runWith(c, {});
    ASSERT_TRUE(before.bytes != changed.bytes || before.rows != changed.rows) << "the change changed nothing";
    expectSame(runWith(c, {k(undo)}), before, "after undo");
    expectSame(runWith(c, {k(undo), k(redo)}), changed, "after redo");
    // The window's keys do the same.
    expectSame(runWith(c, {k("\x1a")}), before, "after Ctrl+Z");
    expectSame(runWith(c, {k("\x1a"), k("\x19")}), changed, "after Ctrl+Y");
}

INSTANTIATE_TEST_SUITE_P(
    EveryChange, UndoTest,
    ::testing::Values(UndoCase{"PlacedInTheMission", {k(tab), k(down)}, {k(enter)}},
                      UndoCase{"PlacedInTheSecretLevels", {k(tab), k(tab), k(down)}, {k(enter), typed("7\r")}},
                      UndoCase{"InsertInTheMission", {k(tab), k(down)}, {k(insert)}},
                      UndoCase{"InsertInTheSecretLevels", {k(tab), k(tab)}, {k(insert)}},
                      UndoCase{"DeleteInTheMission", {k(tab), k(down)}, {k(del)}},
                      UndoCase{"DeleteInTheSecretLevels", {k(tab), k(tab)}, {k(del)}}, UndoCase{"Type", {}, {k("T")}},
                      UndoCase{"Title", {}, {k("N"), typed("Quarry\r")}},
                      UndoCase{"FileName", {}, {k("F"), typed("elsewhere\r")}},
                      UndoCase{"LoadOfAnother", {k(tab), k(del)}, {k(f1), typed("other\r")}},
                      UndoCase{"LoadOfTheSameAfterAChange", {k(tab), k(del)}, {k(f1), k(esc), k(cr)}},
                      UndoCase{"ClickInTheMission", {}, {mouse(1, 40, 8), mouse(0, 40, 8)}},
                      UndoCase{
                          "HeldButtonRun", {}, {mouse(1, 40, 8), mouse(1, 40, 9), mouse(1, 40, 10), mouse(0, 40, 10)}},
                      UndoCase{"ClickToDelete", {}, {mouse(2, 40, 7), mouse(0, 40, 7)}}),
    [](const testing::TestParamInfo<UndoCase>& info) { return std::string(info.param.name); });

// The bar stays where the user is, unless the change is out of sight: then
// its pane shows it, under the bar.
TEST(Undo, TheChangeComesIntoSight) {
    UndoCase c{"", {k(tab), k(down), k(down)}, {}};
    Seen before = runWith(c, {}, false);
    expectSame(runWith(c, {k(del), k(pgDn), k(undo)}), before, "paged away");
    expectSame(runWith(c, {k(del), k(up), k(undo), k(down)}), before, "in sight");
    Seen away = runWith(c, {k(del), k(pgDn), k(undo)});
    EXPECT_EQ(editor.paneTop[paneMission], 0);
    EXPECT_EQ(editor.paneCursor[paneMission], 2);
    (void)away;
}

// Undo reaches the mission as the file holds it: the mark goes, and comes
// back with redo; saving keeps the history.
TEST(Undo, MarkGoesAtTheSavedMission) {
    ScratchDir dir;
    dir.write("DEMO.msn", demo);
    struct Case {
        std::vector<std::string> keys;
        bool changed;
        const char* what;
    } const cases[] = {
        {{"T", undo}, false, "a change undone"},
        {{"T", undo, redo}, true, "and redone"},
        {{"T", f2, undo}, true, "undo past a save"},
        {{"T", f2, undo, redo}, false, "redo up to the save"},
        {{"T", "T", undo, undo}, false, "two changes undone"},
        {{"T", undo, undo, undo}, false, "more undos than changes"},
        {{"T", undo, "N", "x", cr, redo}, true, "a change after undo leaves nothing to redo"},
    };
    for (const Case& c : cases) {
        resetEditor();
        for (const std::string& key : c.keys) key == "x" ? headlessKeys(key) : headlessKey(key);
        runEditor("demo");
        EXPECT_EQ(editor.missionChanged, c.changed) << c.what;
        EXPECT_EQ(documentChanged(), c.changed) << c.what;
    }
}

// A load that took the editor into another folder: undo brings back the
// folder, its catalogue and the file F2 writes.
TEST(Undo, LoadFromAnotherFolder) {
    ScratchDir dir;
    dir.write("here.rdl", "x");
    dir.write("DEMO.msn", demo);
    std::filesystem::create_directory("sub");
    dir.write("sub/there.rdl", "x");
    dir.write("sub/far.msn", "name = Far\r\nnum_levels = 1\r\nfar.rdl\r\n");
    resetEditor();
    headlessKey("T");
    headlessDrop(dir.path() + "/sub/far.msn");
    headlessAnswer(SaveAnswer::discard);
    headlessKey(undo);
    headlessKey(f2);
    runEditor("demo");
    EXPECT_EQ(editor.catalog[0], "here");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
    EXPECT_EQ(editor.missionName, "Demo");
    EXPECT_NE(dir.read("DEMO.msn"), demo);  // F2 wrote the changed type there
    EXPECT_EQ(dir.read("sub/far.msn"), "name = Far\r\nnum_levels = 1\r\nfar.rdl\r\n");
    std::filesystem::current_path(dir.path());
}

// Ten thousand changes, all undone.
TEST(Undo, TenThousandSteps) {
    ScratchDir dir;
    dir.write("DEMO.msn", demo);
    resetEditor();
    headlessKey(tab);
    for (int i = 0; i < 5000; ++i) {
        headlessKey(insert);
        headlessKey(del);
    }
    for (int i = 0; i < 10000; ++i) headlessKey(undo);
    runEditor("demo");
    EXPECT_FALSE(editor.missionChanged);
    EXPECT_EQ(editor.missionLevels[2], "gamma");
    EXPECT_EQ(editor.history.undo.size(), 0u);
    EXPECT_EQ(editor.history.redo.size(), 10000u);
}

// The file on disk is what the last save made it: undo past a save does not
// take the editor back to what it knew of the file before, so that the next
// F2 saves without a report of a change by another program.
TEST(Undo, SaveAfterUndoPastASave) {
    ScratchDir dir;
    dir.write("DEMO.msn", demo);
    resetEditor();
    headlessKey("T");
    headlessKey(f2);
    headlessKey(undo);
    headlessKey(f2);
    EXPECT_EQ(runEditor("demo"), scriptEnded);  // no report waits for a key
    EXPECT_FALSE(editor.missionChanged);
    EXPECT_NE(dir.read("DEMO.msn").find("type = normal\r\n"), std::string::npos) << dir.read("DEMO.msn");
}
