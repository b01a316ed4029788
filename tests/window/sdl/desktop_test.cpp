// The window on a desktop: files dropped on it, paste into an entry line,
// the question before unsaved changes are lost, and the opening size with
// the window manager's frame.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console/window/events.h"
#include "console/window/question.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "tests/window/sdl/window_fixture.h"

namespace {

// The event starts zeroed, so what is not set here, such as the window id, is 0. It carries only a
// pointer to the path, which is read later from the queue, so the copy lets callers pass a
// temporary string.
SDL_Event drop(const std::string& path) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str());  // SDL's to free, as a real drop's
    return event;
}

// Drains the back end: waits again and again until a wait times out, and keeps only the key texts,
// in order. Mouse reports and other kinds are passed over, so a test can push clicks and still
// compare keys alone.
std::vector<std::string> keysWaiting(KeyWait wait) {
    std::vector<std::string> keys;
    for (;;) {
        // The deadline is the present moment, so a wait with nothing queued comes back as timedOut
        // instead of blocking.
        HostEvent got = backendWaitEvent(wait, consoleNow());
        if (got.kind == HostEvent::timedOut) return keys;
        if (got.kind == HostEvent::keyPressed) keys.push_back(got.key);
    }
}

// A window point over the middle of a picture cell (1-based row and column).
void cellPoint(int row, int col, int& x, int& y) {
    int w = 0, h = 0;
    // The size is asked in window points, the unit that mouse events use, so the rectangle and the
    // results are in points too.
    SDL_GetWindowSize(windowHandle(), &w, &h);
    PictureRect rect = pictureRect(w, h);
    // Multiplied before dividing, so whole-number division loses less than a point. With cells 8
    // wide and a 640 pixel picture shown 1280 wide, column 27 gives (26 * 8 + 4) * 1280 / 640 =
    // 424 points right of the picture's edge.
    x = rect.x + ((col - 1) * cellWidth + cellWidth / 2) * rect.w / screenWidth;
    y = rect.y + ((row - 1) * cellHeight + cellHeight / 2) * rect.h / screenHeight;
}

}  // namespace

// Starts the whole editor with a drop already queued, in the folder above the mission's, and
// checks that it ends up in the mission's own folder with the mission loaded.
TEST_F(WindowTest, ADropOpensTheMissionInItsFolder) {
    std::string scratch = std::filesystem::temp_directory_path() / "msnedit-drop-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer, and
    // scratch holds the real path afterwards.
    ASSERT_NE(mkdtemp(scratch.data()), nullptr);
    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    std::string before = std::filesystem::current_path();
    std::filesystem::current_path(scratch);
    std::filesystem::create_directory("sub");
    // Only the file's name matters to the checks below: the catalogue lists it as "there", without
    // the extension.
    std::ofstream("sub/there.rdl") << "x";
    std::ofstream("sub/Drop.msn") << "name = Dropped\r\nnum_levels = 1\r\nthere.rdl\r\n";
    // The editor's state is global, so what an earlier test left in it is replaced before the
    // start.
    editor = EditorState{};
    char name[] = "msnedit";
    char* argv[] = {name};
    setCommandLine(1, argv, 1);
    push(drop(scratch + "/sub/Drop.msn"));
    // The hook runs at the back end's waits and ends the editor by throwing out of one. It holds
    // off until the wait is idle and the queue is empty, so the drop has been taken by then.
    // Without a buffer, SDL_PeepEvents counts the events and removes none.
    windowOnWait([&](KeyWait wait) {
        if (wait == KeyWait::idle && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0)
            throw ProgramEnd{-1, ""};
    });
    try {
        startEditor();
    } catch (const ProgramEnd& end) {
        // Status -1 is the hook's own mark; another one means that the editor ended by itself, and
        // its message says why.
        EXPECT_EQ(end.status, -1) << end.message;
    }
    // The hook has to go, or the next test's idle wait would throw as well.
    windowOnWait(nullptr);
    EXPECT_EQ(editor.missionFileBase, "Drop");
    EXPECT_EQ(editor.missionName, "Dropped");
    EXPECT_EQ(editor.missionLevels[0], "there");
    EXPECT_EQ(editor.catalog[0], "there");  // the folder's catalogue
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(scratch) / "sub");
    EXPECT_STREQ(SDL_GetWindowTitle(windowHandle()), "Drop.msn - msnedit");
    // Out of the scratch folder before it is removed, as some systems refuse to remove a current
    // folder.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(scratch);
}

TEST_F(WindowTest, ADropIsHandedOverWithItsPath) {
    push(drop("/some/where/x.msn"));
    // There is no deadline, but the drop is already queued, so the wait has something to return.
    HostEvent got = backendWaitEvent(KeyWait::idle, std::nullopt);
    EXPECT_EQ(got.kind, HostEvent::fileDropped);
    EXPECT_EQ(got.key, "/some/where/x.msn");
}

TEST_F(WindowTest, PasteTypesTheFirstLineWhileAnEntryWaits) {
    // One text for several rules: the two bytes of the accented e become the single code page 437
    // byte 0x82, the tab is left out, and the newline ends the paste.
    ASSERT_EQ(SDL_SetClipboardText("ab\xc3\xa9\tc\nsecond line"), 0) << SDL_GetError();
    // The same two key presses paste in an entry and stay plain keys elsewhere: Ctrl+V is control
    // code 0x16, V being the 22nd letter, and Shift+Insert is Insert's own 0x52.
    const struct {
        const char* what;
        SDL_Event event;
        KeyWait wait;
        std::vector<std::string> keys;
    } cases[] = {
        {"Ctrl+V in an entry", keyDown(SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL), KeyWait::entry, {"a", "b", "\x82", "c"}},
        {"Shift+Insert in an entry",
         keyDown(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT),
         KeyWait::entry,
         {"a", "b", "\x82", "c"}},
        {"Ctrl+V elsewhere", keyDown(SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL), KeyWait::pass, {"\x16"}},
        {"Shift+Insert elsewhere",
         keyDown(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT),
         KeyWait::pass,
         {extendedKey(0x52)}},
    };
    for (const auto& c : cases) {
        backendWaitEvent(c.wait, consoleNow());  // the wait that the keys come in
        push(c.event);
        EXPECT_EQ(keysWaiting(c.wait), c.keys) << c.what;
    }
    // The middle button: the clipboard where nothing is selected.
    backendWaitEvent(KeyWait::entry, consoleNow());
    push(mouseButton(true, SDL_BUTTON_MIDDLE, 10, 10));
    push(mouseButton(false, SDL_BUTTON_MIDDLE, 10, 10));
    EXPECT_EQ(keysWaiting(KeyWait::entry), (std::vector<std::string>{"a", "b", "\x82", "c"}));
}

TEST_F(WindowTest, TheQuestionIsAnsweredByKeysClicksAndASecondClose) {
    int saveX = 0, saveY = 0, dontX = 0, dontY = 0, besideX = 0, besideY = 0;
    cellPoint(questionButtonRow, 27, saveX, saveY);
    cellPoint(questionButtonRow, 40, dontX, dontY);
    // Column 32 is on the buttons' row but on no button, the place for a release that has left
    // Save.
    cellPoint(questionButtonRow, 32, besideX, besideY);
    // The case of the press that leaves its button ends with Escape because the release alone must
    // answer nothing; had it counted as a click on Save, the answer would be save and not cancel.
    const struct {
        const char* what;
        std::vector<SDL_Event> events;
        SaveAnswer answer;
    } cases[] = {
        {"Return", {keyDown(SDL_SCANCODE_RETURN, SDLK_RETURN)}, SaveAnswer::save},
        {"S", {keyDown(SDL_SCANCODE_S, SDLK_s)}, SaveAnswer::save},
        {"D", {keyDown(SDL_SCANCODE_D, SDLK_d)}, SaveAnswer::discard},
        {"Escape", {keyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, SaveAnswer::cancel},
        {"C", {keyDown(SDL_SCANCODE_C, SDLK_c)}, SaveAnswer::cancel},
        {"other keys wait", {keyDown(SDL_SCANCODE_Q, SDLK_q), keyDown(SDL_SCANCODE_D, SDLK_d)}, SaveAnswer::discard},
        {"a click on Save",
         {mouseButton(true, 1, saveX, saveY), mouseButton(false, 1, saveX, saveY)},
         SaveAnswer::save},
        {"a click on Don't Save",
         {mouseButton(true, 1, dontX, dontY), mouseButton(false, 1, dontX, dontY)},
         SaveAnswer::discard},
        {"a press that leaves its button, then Escape",
         {mouseButton(true, 1, saveX, saveY), mouseButton(false, 1, besideX, besideY),
          keyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
         SaveAnswer::cancel},
        {"a second close request", {windowEvent(SDL_WINDOWEVENT_CLOSE)}, SaveAnswer::cancel},
    };
    for (const auto& c : cases) {
        // Everything is queued before the question is asked, as the call returns only with an
        // answer. Each case therefore needs an event that gives one.
        for (const SDL_Event& event : c.events) push(event);
        EXPECT_EQ(backendAskToSave("DEMO.msn"), c.answer) << c.what;
    }
}

// A letter that answers comes with its text, as typed keys do: the text is
// no key for what follows (an entry line, a failed save's report), and the
// next key typed is.
TEST_F(WindowTest, TheLetterThatAnswersIsNotTypedAfter) {
    const struct {
        SDL_Keycode sym;
        SDL_Scancode code;
        const char* text;
        SaveAnswer answer;
    } cases[] = {
        {SDLK_s, SDL_SCANCODE_S, "s", SaveAnswer::save},
        {SDLK_d, SDL_SCANCODE_D, "d", SaveAnswer::discard},
        {SDLK_c, SDL_SCANCODE_C, "c", SaveAnswer::cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        push(keyDown(c.code, c.sym));
        push(textInput(c.text));
        EXPECT_EQ(backendAskToSave("DEMO.msn"), c.answer);
        // A fresh key press ends the dropping of text, so "x" has to come through, and alone: an
        // "s" before it would be the answer's letter leaking out.
        push(keyDown(SDL_SCANCODE_X, SDLK_x));
        push(textInput("x"));
        EXPECT_EQ(keysWaiting(KeyWait::entry), std::vector<std::string>{"x"});
    }
}

TEST_F(WindowTest, TheQuestionIsDrawnOverThePictureAndTakenAway) {
    writeText("under the question");
    backendPresent();
    auto cells = display.cells;
    int w = 0, h = 0;
    std::vector<uint32_t> before = windowReadBack(w, h);
    std::vector<uint32_t> during;
    // The hook runs while the question waits, the one moment when it is on the window. It reads
    // the pixels first and then queues the Escape that lets the question end.
    windowOnWait([&](KeyWait) {
        during = windowReadBack(w, h);
        push(keyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    });
    EXPECT_EQ(backendAskToSave("DEMO.msn"), SaveAnswer::cancel);
    windowOnWait(nullptr);
    EXPECT_EQ(display.cells, cells);  // the model never holds it
    std::vector<uint32_t> after = windowReadBack(w, h);
    EXPECT_EQ(after, before);
    // The sizes are compared first, so that the difference checked next lies in the pixels and not
    // in the length.
    ASSERT_EQ(during.size(), before.size());
    EXPECT_NE(during, before);
}

TEST(QuestionPicture, ButtonsWhereTheyAreDrawn) {
    // Drawn into a plain frame with no window. The frame is static to keep a whole picture of
    // pixels off the stack.
    static Frame frame;
    // Filled with the background's 1, so each 11, 14 or 15 counted below was put there by the
    // drawing.
    frame.fill(1);
    drawSaveQuestion(frame, "DEMO.msn");
    for (const QuestionButton& button : questionButtons) {
        int y = (questionButtonRow - 1) * cellHeight;
        // The outline's corners, in the bars' light cyan.
        EXPECT_EQ(frame[y * screenWidth + (button.first - 1) * cellWidth], 11) << button.label;
        // Columns count from 1 and last is included: a button over columns 5 to 8, with cells 8
        // wide, spans pixels 32 to 63.
        EXPECT_EQ(frame[y * screenWidth + button.last * cellWidth - 1], 11) << button.label;
        // Its key: the first letter in yellow, the rest in white.
        int keyInk = 0, restInk = 0;
        // One counter walks a cell: i / cellWidth is the line, i % cellWidth the pixel in it. The
        // label starts one cell inside the outline, hence first and not first - 1.
        for (int i = 0; i < cellHeight * cellWidth; ++i) {
            keyInk += frame[(y + i / cellWidth) * screenWidth + button.first * cellWidth + i % cellWidth] == 14;
            restInk += frame[(y + i / cellWidth) * screenWidth + (button.first + 1) * cellWidth + i % cellWidth] == 15;
        }
        EXPECT_GT(keyInk, 10) << button.label;
        EXPECT_GT(restInk, 10) << button.label;
        // The middle column's centre: its right edge less half a cell, 4 pixels, and 7 lines down
        // in the row.
        auto at = questionButtonAt((button.first + button.last) / 2 * cellWidth - 4, y + 7);
        ASSERT_TRUE(at.has_value()) << button.label;
        EXPECT_EQ(*at, button.answer) << button.label;
    }
    // Between two buttons, then one row above them: neither point may give an answer.
    EXPECT_FALSE(questionButtonAt(31 * cellWidth - 4, (questionButtonRow - 1) * cellHeight + 7).has_value());
    EXPECT_FALSE(questionButtonAt(27 * cellWidth, (questionButtonRow - 2) * cellHeight + 7).has_value());
}

TEST(WindowGeometry, OpeningScaleWithTheFrame) {
    // The scale is the largest whole one where the picture and the frame both fit, and at least 1.
    // For 1366 x 738 twice needs 700 + 28 = 728 lines, which fit, but 700 + 40 = 740 do not. For
    // 2560 x 1440 four times fills the width, so a frame of 10 leaves three.
    const struct {
        int width, height, frameWidth, frameHeight, scale;
    } cases[] = {
        {1920, 1050, 0, 0, 3},   // no frame: three times fits exactly
        {1920, 1050, 2, 28, 2},  // with a frame the third time runs off the screen
        {1366, 738, 2, 28, 2},   // 1366 x 768 with a panel
        {1366, 738, 2, 40, 1},   // ... and a taller frame
        {2560, 1440, 10, 40, 3}, {600, 300, 2, 28, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openingScaleFramed(c.width, c.height, c.frameWidth, c.frameHeight), c.scale)
            << c.width << " x " << c.height << " framed " << c.frameWidth << " x " << c.frameHeight;
}
