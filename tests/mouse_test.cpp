// The mouse: the click regions, pass-by-pass holds and releases, and the
// driver's pointer counter.
#include "mouse/mouse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "console/display.h"
#include "console/mouse_driver.h"
#include "core/editor_state.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

int px(int col) { return (col - 1) * 8 + 3; }
int py(int row) { return (row - 1) * 14 + 5; }

// A mouse step with the pointer over cell (col, row).
void mouseAt(int buttons, int col, int row, const std::string& key = "") {
    headlessMouse(buttons, px(col), py(row), key);
}

void startWithMouse() {
    resetEditor();
    headlessMouseAvailable(true);
}

// A click at a cell, with these buttons, armed or not (a press seen since the
// last pass): the row it selects in which pane, or the key it leaves.
struct RegionCase {
    int col, row, buttons, armed;
    int pane, cursor;  // pane 0: the selection is untouched
    std::string key;
};

void PrintTo(const RegionCase& c, std::ostream* out) {
    *out << "column " << c.col << ", row " << c.row << ", buttons " << c.buttons << (c.armed ? ", armed" : "");
}

std::string regionCaseName(const testing::TestParamInfo<RegionCase>& info) {
    const RegionCase& c = info.param;
    const char* const buttons[] = {"none", "left", "right", "left_and_right", "middle"};
    return "column" + std::to_string(c.col) + "_row" + std::to_string(c.row) + "_" + buttons[c.buttons] +
           (c.armed ? "_armed" : "");
}

const std::string none;
const RegionCase regionCases[] = {
    {2, 7, 1, 0, 1, 0, none},         {18, 24, 2, 1, 1, 17, none},  // the catalogue only selects
    {1, 7, 1, 1, 0, 0, none},                                       // borders of the catalogue
    {19, 7, 1, 1, 0, 0, none},        {36, 7, 1, 0, 2, 0, " "},
    {53, 24, 2, 0, 2, 17, keys::del}, {54, 7, 1, 0, 0, 0, none},
    {35, 10, 1, 1, 0, 0, none},       {40, 5, 1, 0, 2, -2, " "},         // title row
    {40, 6, 2, 0, 2, -1, keys::del},  {40, 25, 2, 0, 2, 18, keys::del},  // bottom border
    {56, 7, 1, 0, 3, 0, " "},         {79, 14, 2, 0, 3, 7, keys::del},
    {80, 7, 1, 0, 0, 0, none},        {60, 15, 1, 0, 3, 8, " "},
    {60, 16, 1, 1, 0, 0, none},  // the controls box's top line
    {40, 9, 3, 0, 2, 2, none},   // both buttons only select
    {40, 9, 4, 0, 2, 2, none},   // so does the middle one
    {1, 1, 1, 0, 0, 0, "F"},     // file box, armed or not
    {19, 3, 2, 0, 0, 0, "F"},         {20, 2, 1, 0, 0, 0, "N"},
    {60, 1, 4, 0, 0, 0, "N"},         {61, 2, 1, 1, 0, 0, "T"},
    {61, 2, 1, 0, 0, 0, none},                                         // type box needs an armed click
    {80, 3, 2, 1, 0, 0, "T"},         {55, 19, 1, 1, 0, 0, keys::f1},  // the controls box's left border counts
    {79, 19, 1, 1, 0, 0, keys::f1},   {80, 19, 1, 1, 0, 0, none},      // its right border does not
    {55, 20, 1, 1, 0, 0, keys::f2},   {60, 21, 1, 1, 0, 0, keys::f3},
    {60, 21, 1, 0, 0, 0, none},       {60, 22, 1, 1, 0, 0, none},
    {20, 10, 1, 1, 0, 0, "Q"},  // across the whole Change box
    {34, 10, 1, 1, 0, 0, "Q"},        {34, 10, 1, 0, 0, 0, none},
    {22, 9, 1, 1, 0, 0, none},  // "F - File" is no region
};

class MouseRegions : public testing::TestWithParam<RegionCase> {};

}  // namespace

TEST_P(MouseRegions, SelectOrLeaveTheirKey) {
    const RegionCase& c = GetParam();
    resetEditor();
    editor.activePane = 1;
    editor.barPane = 1;
    editor.paneCursor = {0, 4, 4, 4};
    editor.mousePresent = 1;
    editor.mouseX = static_cast<int16_t>(px(c.col));
    editor.mouseY = static_cast<int16_t>(py(c.row));
    editor.mouseButtons = static_cast<int16_t>(c.buttons);
    editor.clickArmed = static_cast<int16_t>(c.armed);
    pollMouse();
    EXPECT_EQ(editor.mouseCol, c.col);
    EXPECT_EQ(editor.mouseRow, c.row);
    EXPECT_EQ(editor.pendingKey, c.key);
    EXPECT_EQ(editor.clickArmed, 0);
    if (c.pane == 0) {
        EXPECT_EQ(editor.activePane, 1);
        EXPECT_EQ(editor.paneCursor[1], 4);
    } else {
        EXPECT_EQ(editor.activePane, c.pane);
        EXPECT_EQ(editor.paneCursor[c.pane], c.cursor);
        EXPECT_EQ(editor.barPane, c.pane);
        EXPECT_EQ(editor.barY, 14 * c.row - 15);
    }
}

INSTANTIATE_TEST_SUITE_P(Mouse, MouseRegions, testing::ValuesIn(regionCases), regionCaseName);

TEST(Mouse, HeldTypeBoxTogglesOncePerPress) {
    ScratchDir dir;
    startWithMouse();
    for (int i = 0; i < 4; ++i) mouseAt(1, 70, 2);
    mouseAt(0, 70, 2);
    EXPECT_EQ(runEditor(), scriptEnded);
    EXPECT_EQ(editor.missionType, "anarchy");
    startWithMouse();
    for (int press = 0; press < 2; ++press) {
        mouseAt(1, 70, 2);
        mouseAt(1, 70, 2);
        mouseAt(0, 70, 2);
    }
    runEditor();
    EXPECT_EQ(editor.missionType, "normal");
}

TEST(Mouse, ButtonHeldAtStartWaitsForARelease) {
    ScratchDir dir;
    startWithMouse();
    headlessMouseAtReset(1, px(70), py(2));
    for (int i = 0; i < 3; ++i) mouseAt(1, 70, 2);
    runEditor();
    EXPECT_EQ(editor.missionType, "Normal");
    startWithMouse();
    headlessMouseAtReset(1, px(25), py(10));  // on "Q - To Off"
    mouseAt(1, 25, 10);
    mouseAt(0, 25, 10);
    mouseAt(1, 25, 10);
    mouseAt(0, 25, 10);
    EXPECT_EQ(runEditor(), 0);  // only the second press quits
    EXPECT_EQ(headlessStepsLeft(), 0);
}

TEST(Mouse, LeftPlacesRightRemovesOnePerPass) {
    ScratchDir dir;
    startWithMouse();
    headlessKey(keys::down);  // catalogue entry 1, Level01
    mouseAt(1, 40, 7);        // press: selects slot 0 and leaves Space
    mouseAt(0, 40, 7);        // release: the Space places once
    EXPECT_EQ(runEditor(), scriptEnded);
    EXPECT_EQ(editor.missionLevels[0], "Level01");
    EXPECT_EQ(editor.missionLevels[1], "");
    EXPECT_EQ(editor.numLevels, 1);
    EXPECT_EQ(editor.activePane, 2);

    startWithMouse();
    headlessKey(keys::down);
    for (int row = 7; row < 12; ++row) {  // five levels, then a held right button
        mouseAt(1, 40, row);
        mouseAt(0, 40, row);
    }
    for (int i = 0; i < 3; ++i) mouseAt(2, 40, 8);
    mouseAt(0, 40, 8);
    runEditor();
    EXPECT_EQ(editor.numLevels, 2);  // three passes saw the button: three removed
    EXPECT_EQ(editor.missionLevels[1], "Level01");
    EXPECT_EQ(editor.missionLevels[2], "");
}

TEST(Mouse, PressOnBorderScrollsOneRowPerPass) {
    ScratchDir dir;
    startWithMouse();
    for (int i = 0; i < 3; ++i) mouseAt(4, 10, 25);
    runEditor();
    EXPECT_EQ(editor.paneTop[1], 3);
    EXPECT_EQ(screenText(7, 2, 5), " 4   ");

    startWithMouse();
    for (int i = 0; i < 40; ++i) headlessKey(keys::down);
    for (int i = 0; i < 2; ++i) mouseAt(4, 10, 5);  // the title row scrolls up
    mouseAt(0, 10, 5);
    runEditor();
    EXPECT_EQ(editor.paneTop[1], 21);
    EXPECT_EQ(editor.paneCursor[1], 21);  // the next pass puts the cursor back under the bar
}

// A press on the catalogue's title in a pass whose key also changes the pane
// leaves the catalogue's cursor outside its list: placing then does nothing.
TEST(Mouse, CatalogueCursorOutsideTheListPlacesNothing) {
    ScratchDir dir;
    startWithMouse();
    mouseAt(4, 10, 5, keys::right);
    mouseAt(0, 10, 5);
    headlessKey(keys::enter);
    runEditor();
    EXPECT_EQ(editor.activePane, 2);
    EXPECT_EQ(editor.paneCursor[1], -2);
    EXPECT_EQ(editor.missionLevels[0], "");
    EXPECT_EQ(editor.numLevels, 0);

    startWithMouse();
    headlessKey(keys::end);
    for (int i = 0; i < 17; ++i) headlessKey(keys::down);  // catalogue entry 255
    mouseAt(4, 10, 25, keys::left);                        // bottom border: 256
    mouseAt(0, 10, 25);
    headlessKey(keys::enter);
    runEditor();
    EXPECT_EQ(editor.activePane, 3);
    EXPECT_EQ(editor.paneCursor[1], 256);
    EXPECT_EQ(editor.secretLevels[0], "");
}

TEST(Mouse, PendingKeyWinsOverATypedKey) {
    ScratchDir dir;
    startWithMouse();
    headlessKey(keys::down);
    mouseAt(1, 40, 7);
    headlessKey("T");  // typed while the button is still down
    mouseAt(0, 40, 7);
    runEditor();
    EXPECT_EQ(editor.missionType, "Normal");
    EXPECT_EQ(editor.missionLevels[0], "Level01");
}

TEST(Mouse, StatisticsFollowThePointer) {
    ScratchDir dir;
    startWithMouse();
    headlessMouse(0, 639, 349);
    runEditor();
    EXPECT_EQ(screenText(17, 22, 12), "Mouse X: 80 ");
    EXPECT_EQ(screenText(18, 22, 12), "Mouse Y: 25 ");
    EXPECT_EQ(editor.mousePresent, 1);
    EXPECT_TRUE(mousePointerShown());
}

// Until the host reports the pointer, the driver gives the position its
// reset set: the screen's centre, or where a host that knows its pointer
// found it over the display at the reset.
TEST(Mouse, BeforeTheFirstReportThePointerIsWhereTheResetPutIt) {
    const struct {
        const char* what;
        bool hostKnows;
        int x, y;
        const char *col, *row;
    } cases[] = {
        {"a host that knows nothing yet: the centre", false, 0, 0, "Mouse X: 41 ", "Mouse Y: 13 "},
        {"the host's pointer over the display", true, 100, 200, "Mouse X: 13 ", "Mouse Y: 15 "},
        {"the host's pointer in the far corner", true, 639, 349, "Mouse X: 80 ", "Mouse Y: 25 "},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        startWithMouse();
        if (c.hostKnows) headlessMouseAtReset(0, c.x, c.y);
        headlessKey("");
        runEditor();
        EXPECT_EQ(screenText(17, 22, 12), c.col) << c.what;
        EXPECT_EQ(screenText(18, 22, 12), c.row) << c.what;
    }
    // A reset after reports puts the pointer back in the centre.
    startWithMouse();
    ASSERT_EQ(mouseReset(), 1);
    mouseHostReport(0, 0, 5, 5);
    ASSERT_EQ(mouseReset(), 1);
    int16_t ax = 3, bx = 0, cx = 0, dx = 0;
    mouseCall(ax, bx, cx, dx);
    EXPECT_EQ(cx, 320);
    EXPECT_EQ(dx, 175);
}

TEST(Mouse, WithoutADriverNothingHappens) {
    ScratchDir dir;
    resetEditor();
    mouseAt(2, 40, 7);
    mouseAt(2, 70, 2);
    runEditor();
    EXPECT_EQ(editor.mousePresent, 0);
    EXPECT_EQ(editor.mouseButtons, 0);
    EXPECT_EQ(editor.pendingKey, "");
    EXPECT_EQ(editor.activePane, 1);
    EXPECT_EQ(screenText(17, 22, 11), "Mouse X: 1 ");
}

TEST(Mouse, PointerCounter) {
    struct Case {
        const char* calls;  // r reset, s show, h hide
        int hideCount;
    } const cases[] = {
        {"r", 1}, {"rs", 0}, {"rss", 0}, {"rsh", 1}, {"rhs", 1}, {"rhhsss", 0}, {"rsshh", 2}, {"rhhhsr", 1},
    };
    for (const Case& c : cases) {
        resetEditor();
        headlessMouseAvailable(true);
        for (const char* call = c.calls; *call; ++call) {
            if (*call == 'r') {
                EXPECT_EQ(mouseReset(), 1);
            }
            if (*call == 's') mouseShowCursor();
            if (*call == 'h') mouseHideCursor();
        }
        EXPECT_EQ(mouseDriver.hideCount, c.hideCount) << c.calls;
        EXPECT_EQ(mousePointerShown(), c.hideCount == 0) << c.calls;
    }
    resetEditor();
    EXPECT_EQ(mouseReset(), 0);  // no host mouse: no driver
}

TEST(Mouse, AWheelNotchOnTheDisplayIsTheUpOrDownKey) {
    const std::string up = extendedKey(0x48), down = extendedKey(0x50);
    EXPECT_EQ(mouseWheelKey(-1, 0, 0), up);
    EXPECT_EQ(mouseWheelKey(1, 639, 349), down);
    EXPECT_EQ(mouseWheelKey(1, 640, 0), "");
    EXPECT_EQ(mouseWheelKey(-1, 0, 350), "");
    EXPECT_EQ(mouseWheelKey(-1, -8, 0), "");
    EXPECT_EQ(mouseWheelKey(0, 8, 14), "");
}

TEST(Mouse, HostReportsWaitForTheStatusCall) {
    resetEditor();
    headlessMouseAvailable(true);
    ASSERT_EQ(mouseReset(), 1);
    struct Case {
        const char* what;
        int buttons, pressed, x, y;           // as the host reports them, in pixels
        int statusButtons, statusX, statusY;  // the status a poll right after reports
        MouseChange change;
    } const cases[] = {
        {"a press", 1, 0, 0, 0, 1, 0, 0, MouseChange::buttons},
        {"held, within the cell", 1, 0, 7, 13, 1, 7, 13, MouseChange::none},
        {"released at the far corner", 0, 0, 639, 349, 0, 639, 349, MouseChange::buttons},
        {"beyond the display nothing moves", 0, 0, 1600, 1400, 0, 639, 349, MouseChange::none},
        {"nor is pressed", 2, 2, 640, 100, 0, 639, 349, MouseChange::none},
        {"a button pressed there and dragged in is not down", 2, 0, 80, 140, 0, 80, 140, MouseChange::moved},
        {"until released", 0, 0, 80, 140, 0, 80, 140, MouseChange::none},
        {"and pressed again", 2, 2, 80, 140, 2, 80, 140, MouseChange::buttons},
        {"held as it leaves counts as released", 2, 0, -40, -14, 0, 80, 140, MouseChange::buttons},
        {"a new press on the display counts at once", 2, 2, 8, 0, 2, 8, 0, MouseChange::buttons},
        {"leaving below the last row", 2, 0, 8, 350, 0, 8, 0, MouseChange::buttons},
        {"a release that came beyond it is seen", 0, 0, 8, 360, 0, 8, 0, MouseChange::none},
        {"motion", 0, 0, 16, 0, 0, 16, 0, MouseChange::moved},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mouseHostReport(c.buttons, c.pressed, c.x, c.y), c.change) << c.what;
        int16_t ax = 3, bx = 0, cx = 0, dx = 0;
        mouseCall(ax, bx, cx, dx);
        EXPECT_EQ(bx, c.statusButtons) << c.what;
        EXPECT_EQ(cx, c.statusX) << c.what;
        EXPECT_EQ(dx, c.statusY) << c.what;
    }
    // A press and a release between two polls are still seen down once,
    // whether they come in two reports or in one.
    mouseHostReport(2, 0, 80, 140);
    mouseHostReport(0, 0, 80, 140);
    int16_t ax = 3, bx = 0, cx = 0, dx = 0;
    mouseCall(ax, bx, cx, dx);
    EXPECT_EQ(bx, 2);
    ax = 3;
    mouseCall(ax, bx, cx, dx);
    EXPECT_EQ(bx, 0);
    EXPECT_EQ(mouseHostReport(0, 4, 80, 140), MouseChange::buttons);
    ax = 3;
    mouseCall(ax, bx, cx, dx);
    EXPECT_EQ(bx, 4);
}

namespace {

// A click while an entry line or a failure report waits: no pass runs then,
// so no status call sees it, and the driver does not keep it for later. A
// button still down when the entry ends is down for the next status call.
struct ClickDuringEntry {
    const char* name;
    std::function<void()> opening;  // what opens the entry or the report
    int col, row, button;           // the click, there, during it
    bool released;                  // let go before the entry ends
    std::string closing;            // the keys that end it
    std::function<void(const ScratchDir&)> check;
};

std::ostream& operator<<(std::ostream& out, const ClickDuringEntry& c) { return out << c.name; }

void report(int buttons, int pressed, int col, int row) { headlessMouseReport(buttons, pressed, px(col), py(row)); }

const std::string oneLevel = "name = Kept\r\nnum_levels = 1\r\nalpha.rdl\r\n";

const ClickDuringEntry clicksDuringEntries[] = {
    {"RightClickOnALevelDuringTheTitleEntry", [] { headlessKey("N"); }, 40, 7, 2, true, "New\r",
     [](const ScratchDir&) {
         EXPECT_EQ(editor.numLevels, 1);
         EXPECT_EQ(editor.missionLevels[0], "alpha");
         EXPECT_EQ(editor.missionName, "New");
     }},
    {"LeftClickOnF2DuringTheFileEntry", [] { headlessKey("F"); }, 60, 20, 1, true, "other\r",
     [](const ScratchDir&) {
         EXPECT_EQ(editor.missionFileBase, "other");
         EXPECT_FALSE(std::filesystem::exists("other.msn"));
         EXPECT_FALSE(std::filesystem::exists("OTHER.MSN"));
     }},
    {"LeftClickOnTheTypeBoxDuringTheTitleEntry", [] { headlessKey("N"); }, 70, 2, 1, true, "\r",
     [](const ScratchDir&) { EXPECT_EQ(editor.missionType, "Normal"); }},
    {"RightClickOnALevelDuringAFailureReport",
     [] {
         headlessKey(keys::f3);
         headlessKeys("nodir/m\r");
     },
     40, 7, 2, true, "x",
     [](const ScratchDir&) {
         EXPECT_EQ(editor.numLevels, 1);
         EXPECT_EQ(editor.missionLevels[0], "alpha");
     }},
    {"TypeBoxStillHeldWhenTheEntryEndsActs", [] { headlessKey("N"); }, 70, 2, 1, false, "\r",
     [](const ScratchDir&) { EXPECT_EQ(editor.missionType, "anarchy"); }},
};

class MouseDuringEntry : public testing::TestWithParam<ClickDuringEntry> {};

TEST_P(MouseDuringEntry, ClickIsNotKeptForLater) {
    const ClickDuringEntry& c = GetParam();
    ScratchDir dir;
    dir.write("kept.msn", oneLevel);
    startWithMouse();
    mouseAt(0, 10, 2);  // the pointer over the file box, no button down
    c.opening();
    report(c.button, c.button, c.col, c.row);
    if (c.released) report(0, 0, c.col, c.row);
    headlessKeys(c.closing);
    headlessKey("");  // passes after it
    headlessKey("");
    if (!c.released) report(0, 0, c.col, c.row);
    headlessKey("");
    EXPECT_EQ(runEditor("kept"), scriptEnded);
    c.check(dir);
    EXPECT_EQ(dir.read("kept.msn"), oneLevel);
}

INSTANTIATE_TEST_SUITE_P(Mouse, MouseDuringEntry, testing::ValuesIn(clicksDuringEntries),
                         [](const testing::TestParamInfo<ClickDuringEntry>& info) { return info.param.name; });

}  // namespace
