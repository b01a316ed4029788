// What the window shows, read back from its renderer or its surface: the editor's screens
// pixel for pixel against a picture made here from the model's cells and
// pixels with the same font, at each scale, letterbox included.
#include <vector>

#include "core/core.h"
#include "core/editor_state.h"
#include "tests/window/model_picture.h"
#include "tests/window/sdl/window_fixture.h"

namespace {

constexpr uint32_t black = 0x000000, blue = 0x0000AA, lightBlue = 0x5555FF, lightGreen = 0x55FF55, lightCyan = 0x55FFFF,
                   white = 0xFFFFFF;

// The colour of a picture pixel as this test reads the model.
uint32_t modelColour(int x, int y) {
    static const uint32_t colours[16] = {black,    blue,     0x00AA00, 0x00AAAA,  0xAA0000,   0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, lightBlue, lightGreen, lightCyan,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, white};
    return colours[modelPicturePixel(x, y)];
}

struct Shown {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The output against the model, the picture placed at (left, top) at a
// whole scale, black around it.
void expectShowsModel(const Shown& shown, int left, int top, int scale, const char* what) {
    ASSERT_EQ(shown.pixels.size(), static_cast<size_t>(shown.width) * shown.height) << what;
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            int px = x - left, py = y - top;
            bool inside = px >= 0 && py >= 0 && px < screenWidth * scale && py < screenHeight * scale;
            uint32_t expected = inside ? modelColour(px / scale, py / scale) : black;
            if (shown.at(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << shown.at(x, y)
                              << ", expected " << expected;
        }
    EXPECT_EQ(wrong, 0) << what;
}

Shown readBack() {
    Shown shown;
    shown.pixels = windowReadBack(shown.width, shown.height);
    return shown;
}

// Runs the editor on the window until it waits idle with every pushed
// event taken, then reads back what it shows.
Shown runUntilIdle() {
    Shown shown;
    editor = EditorState{};
    resetMouseDriver();
    char name[] = "msnedit";
    char* argv[] = {name};
    setCommandLine(1, argv, 1);
    windowOnWait([&](KeyWait wait) {
        if (wait != KeyWait::idle || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL) > 0) return;
        shown = readBack();
        throw ProgramEnd{-1, ""};
    });
    try {
        startEditor();
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, -1) << end.message;
    }
    windowOnWait(nullptr);
    return shown;
}

void resize(int width, int height) {
    SDL_SetWindowSize(windowHandle(), width, height);
    push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    backendWaitEvent(KeyWait::pass, consoleNow());  // takes the change and draws again
}

// Column of a text in a row, from 1.
int columnOf(int row, const std::string& text) {
    std::string cells(display.cells[row - 1].begin(), display.cells[row - 1].end());
    return static_cast<int>(cells.find(text)) + 1;
}

using Picture = PresenterTest;
MSNEDIT_BOTH_PRESENTERS(Picture);

}  // namespace

TEST_P(Picture, StartScreenPixelForPixelAtEachScale) {
    Shown shown = runUntilIdle();
    ASSERT_EQ(shown.width, screenWidth);  // the offscreen display leaves room for one
    expectShowsModel(shown, 0, 0, 1, "1x");

    // Hand-checked: the three bars' corners on row 7, and the F of "File:"
    // on row 2 (its top bar, line 2 of the cell, is ink but for the last
    // pixel; its stem on line 3 starts one pixel in).
    EXPECT_EQ(shown.at(12, 83), lightBlue);
    EXPECT_EQ(shown.at(136, 97), lightBlue);
    EXPECT_EQ(shown.at(137, 97), blue);
    EXPECT_EQ(shown.at(284, 83), lightGreen);
    EXPECT_EQ(shown.at(624, 97), lightCyan);
    int fx = (columnOf(2, "File:") - 1) * cellWidth, fy = cellHeight + 2;
    EXPECT_EQ(shown.at(fx, fy), white);
    EXPECT_EQ(shown.at(fx + 6, fy), white);
    EXPECT_EQ(shown.at(fx + 7, fy), blue);
    EXPECT_EQ(shown.at(fx, fy + 1), blue);
    EXPECT_EQ(shown.at(fx + 1, fy + 1), white);

    // Every size shows the largest whole scale that fits, centred, black
    // around it: each pixel of the display is scale x scale pixels, so a
    // bar's one-pixel line is exactly scale pixels thick.
    const struct {
        int width, height, left, top, scale;
    } sizes[] = {
        {1280, 700, 0, 0, 2},     {1400, 700, 60, 0, 2},     {1000, 547, 180, 98, 1},
        {1600, 900, 160, 100, 2}, {1919, 1049, 319, 174, 2}, {1920, 1080, 0, 15, 3},
    };
    for (const auto& size : sizes) {
        std::string what = std::to_string(size.width) + " x " + std::to_string(size.height);
        resize(size.width, size.height);
        shown = readBack();
        ASSERT_EQ(shown.width, size.width) << what;
        ASSERT_EQ(shown.height, size.height) << what;
        expectShowsModel(shown, size.left, size.top, size.scale, what.c_str());
        // The catalogue bar's top line, picture row 83, at picture column 20.
        int x = size.left + 20 * size.scale, thick = 0;
        for (int y = size.top + 80 * size.scale; y < size.top + 86 * size.scale; ++y)
            thick += shown.at(x, y) == lightBlue;
        EXPECT_EQ(thick, size.scale) << what;
        EXPECT_EQ(shown.at(x, size.top + 83 * size.scale), lightBlue) << what;
    }
}

TEST_P(Picture, AfterMovesAndAPlacement) {
    // Down twice in the catalogue, Tab to the mission, Enter places, Down.
    push(keyDown(SDL_SCANCODE_DOWN, SDLK_DOWN));
    push(keyDown(SDL_SCANCODE_DOWN, SDLK_DOWN));
    push(keyDown(SDL_SCANCODE_TAB, SDLK_TAB));
    push(keyDown(SDL_SCANCODE_RETURN, SDLK_RETURN));
    push(keyDown(SDL_SCANCODE_DOWN, SDLK_DOWN));
    Shown shown = runUntilIdle();
    ASSERT_EQ(editor.missionLevels[0], "Level02");
    expectShowsModel(shown, 0, 0, 1, "after the moves");
    // The catalogue's bar stays on its third row, the mission's moved to the second.
    EXPECT_EQ(shown.at(12, 83 + 28), lightBlue);
    EXPECT_EQ(shown.at(284, 83), blue);
    EXPECT_EQ(shown.at(284, 97), lightGreen);
    EXPECT_EQ(shown.at(416, 111), lightGreen);
}

TEST_P(Picture, TheCursorBlinksOnlyWhileAnEntryWaits) {
    placeCursor(5, 10);
    display.cursorVisible = true;
    int x = 9 * cellWidth, y = 5 * cellHeight - 1;  // the cursor's lower line
    // Outside an entry's wait it shows steadily.
    backendWaitEvent(KeyWait::pass, consoleNow());
    EXPECT_EQ(readBack().at(x, y), white);
    // An entry waits: on, then off after the half period.
    backendWaitEvent(KeyWait::entry, consoleNow());
    EXPECT_EQ(readBack().at(x, y), white);
    backendWaitEvent(KeyWait::entry, consoleNow() + std::chrono::milliseconds(cursorBlinkMs + 50));
    EXPECT_EQ(readBack().at(x, y), blue);
    EXPECT_EQ(readBack().at(x, y - 2), blue);  // two lines high
    // A key shows it again at once.
    push(textInput("a"));
    EXPECT_EQ(backendWaitEvent(KeyWait::entry, std::nullopt).key, "a");
    backendPresent();
    EXPECT_EQ(readBack().at(x, y), white);
    EXPECT_EQ(readBack().at(x, y - 1), white);
}

TEST_F(WindowTest, TitleNamesTheDocument) {
    const struct {
        std::string name;
        bool changed;
        std::string note, title;
    } cases[] = {
        {"", false, "", "msnedit"},
        {"DEMO.msn", false, "", "DEMO.msn - msnedit"},
        {"DEMO.msn", true, "", "*DEMO.msn - msnedit"},
        {"DEMO.msn", true, "DEMO.save.msn holds unsaved changes of an earlier run",
         "*DEMO.msn - msnedit (DEMO.save.msn holds unsaved changes of an earlier run)"},
        {"caf\x82.msn", false, "", "caf\xc3\xa9.msn - msnedit"},  // code page 437, as the editor holds it
        // Bytes that would be UTF-8: as the file box shows them.
        {"caf\xc3\xa9.msn", false, "", "caf\xe2\x94\x9c\xe2\x8c\x90.msn - msnedit"},
        {"a\x1b.msn", false, "", "a\xe2\x86\x90.msn - msnedit"},  // a control byte shows as its picture
    };
    for (const auto& c : cases) {
        setDocumentName(c.name);
        setDocumentChanged(c.changed);
        setDocumentNote(c.note);
        backendPresent();
        EXPECT_EQ(SDL_GetWindowTitle(windowHandle()), c.title);
    }
    // Where an interrupted save left the previous content, for as long as
    // the window is open, on one line.
    setDocumentName("m.msn");
    setDocumentChanged(false);
    setDocumentNote("the previous content of m.msn is in /d/a.old\nthe previous content of m.msn is in /d/b.old");
    backendPresent();
    EXPECT_STREQ(SDL_GetWindowTitle(windowHandle()),
                 "m.msn - msnedit (the previous content of m.msn is in /d/a.old; the previous content of m.msn is "
                 "in /d/b.old)");
    setDocumentNote("");
}

TEST_F(WindowTest, HostPointerHiddenWhileTheDriverHidesIt) {
    mouseReset();  // hidden after a reset
    backendWaitEvent(KeyWait::pass, consoleNow());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    mouseShowCursor();
    backendWaitEvent(KeyWait::pass, consoleNow());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    mouseHideCursor();
    backendWaitEvent(KeyWait::pass, consoleNow());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}
