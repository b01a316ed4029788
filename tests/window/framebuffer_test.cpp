// The window's picture of the display model: what each pixel was last
// painted with, and the frames made from it.
#include "console/window/framebuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/display.h"
#include "tests/harness.h"
#include "tests/keys.h"
#include "tests/window/frame_image.h"
#include "tests/window/model_picture.h"

namespace {

const char fullBlock = '\xDB';  // all ink

Frame& render(bool cursorOn = false) {
    static Frame frame;
    renderFrame(display, cursorOn, frame);
    return frame;
}

int at(const Frame& frame, int x, int y) { return frame[y * screenWidth + x]; }

void writeAt(int row, int col, const std::string& text) {
    placeCursor(row, col);
    writeText(text);
}

void expectFrameMatchesModel(const Frame& frame) {
    int wrong = 0;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            if (at(frame, x, y) != modelPicturePixel(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << at(frame, x, y) << ", expected "
                              << modelPicturePixel(x, y);
    EXPECT_EQ(wrong, 0);
}

// A frame to look at, when MSNEDIT_FRAME_DIR names a directory.
void keepFrame(const Frame& frame, const std::string& name) {
    if (const char* dir = std::getenv("MSNEDIT_FRAME_DIR")) writeFramePpm(frame, std::string(dir) + "/" + name, 2);
}

// Row 3, column 2 covers x 8..15, y 28..41; the probe pixel is x 10, y 30.
void barAcrossRow3(int colour) { drawRectangle(8, 30, 23, 30, colour); }

struct MemoryCase {
    const char* name;
    void (*steps)();
    int x, y, colour;
};

const MemoryCase memoryCases[] = {
    {"a rectangle shows over a glyph's ink",
     [] {
         writeAt(3, 2, {fullBlock});
         barAcrossRow3(9);
     },
     10, 30, 9},
    {"... and only where it painted",
     [] {
         writeAt(3, 2, {fullBlock});
         barAcrossRow3(9);
     },
     10, 31, 15},
    {"writing the cell lets its glyph show again",
     [] {
         barAcrossRow3(9);
         writeAt(3, 2, {fullBlock});
     },
     10, 30, 15},
    {"writing a neighbouring cell leaves the paint",
     [] {
         barAcrossRow3(9);
         writeAt(3, 3, {fullBlock});
     },
     10, 30, 9},
    {"colour 0 over a glyph's ink shows the background",
     [] {
         writeAt(3, 2, {fullBlock});
         barAcrossRow3(11);
         barAcrossRow3(0);
     },
     10, 30, 1},
    {"colour 0 alone on a row is forgotten when the cell is written",
     [] {
         writeAt(3, 2, {fullBlock});
         barAcrossRow3(0);
         writeAt(3, 2, {fullBlock});
     },
     10, 30, 15},
    {"clearing the screen forgets all paint",
     [] {
         barAcrossRow3(9);
         clearScreen();
     },
     10, 30, 1},
    {"scrolling carries the paint up with its row",
     [] {
         barAcrossRow3(9);
         placeCursor(24, 1);
         lineEnd();
     },
     10, 30 - cellHeight, 9},
    {"scrolling carries colour 0 over ink too",
     [] {
         writeAt(3, 2, {fullBlock});
         barAcrossRow3(0);
         placeCursor(24, 1);
         lineEnd();
     },
     10, 30 - cellHeight, 1},
    {"a cell that scrolled with its paint forgets it when written",
     [] {
         writeAt(3, 2, {fullBlock});
         barAcrossRow3(0);
         placeCursor(24, 1);
         lineEnd();
         writeAt(2, 2, {fullBlock});
     },
     10, 30 - cellHeight, 15},
    {"scrolling leaves no paint where the row came from",
     [] {
         barAcrossRow3(9);
         placeCursor(24, 1);
         lineEnd();
     },
     10, 30, 1},
    {"the blank row that scrolling brings in has no paint",
     [] {
         drawRectangle(0, 23 * cellHeight + 3, 639, 23 * cellHeight + 3, 10);
         placeCursor(24, 1);
         lineEnd();
     },
     10, 23 * cellHeight + 3, 1},
    {"row 25 keeps its paint through a scroll",
     [] {
         drawRectangle(0, 24 * cellHeight + 3, 639, 24 * cellHeight + 3, 10);
         placeCursor(24, 1);
         lineEnd();
     },
     10, 24 * cellHeight + 3, 10},
};

}  // namespace

TEST(PixelMemory, Table) {
    for (const auto& c : memoryCases) {
        resetDisplayModel();
        c.steps();
        const Frame& frame = render();
        EXPECT_EQ(at(frame, c.x, c.y), c.colour) << c.name;
        expectFrameMatchesModel(frame);
    }
}

// The terminal shows no bar for colour 0, whatever the window shows.
TEST(PixelMemory, ColourZeroIsNoHighlight) {
    resetDisplayModel();
    drawRectangle(8, 13, 15, 27, 9);
    EXPECT_EQ(cellHighlight(2, 2), 9);
    drawRectangle(8, 13, 15, 27, 0);
    EXPECT_EQ(cellHighlight(2, 2), 0);
}

TEST(Frame, TextCursorIsALineAtTheBottomOfItsCell) {
    resetDisplayModel();
    writeAt(5, 3, "A");
    placeCursor(5, 3);
    display.cursorVisible = true;
    int x = 2 * cellWidth, top = 4 * cellHeight;
    const Frame& on = render(true);
    for (int i = 0; i < cellWidth; ++i) {
        EXPECT_EQ(at(on, x + i, top + 12), 15);
        EXPECT_EQ(at(on, x + i, top + 13), 15);
        EXPECT_EQ(at(on, x + i, top + 11), modelPicturePixel(x + i, top + 11));
    }
    // Blinked off, or not shown by the model: the glyph alone.
    expectFrameMatchesModel(render(false));
    display.cursorVisible = false;
    expectFrameMatchesModel(render(true));
    // Waiting past the row's end, it shows on the last column.
    display.cursorVisible = true;
    display.cursorCol = 81;
    EXPECT_EQ(at(render(true), screenWidth - 1, top + 13), 15);
}

class FrameOfEditor : public ::testing::Test {
   protected:
    ScratchDir dir;
    void SetUp() override { resetEditor(); }
};

TEST_F(FrameOfEditor, StartScreen) {
    headlessKey("");
    runEditor();
    const Frame& frame = render();
    keepFrame(frame, "start.ppm");
    expectFrameMatchesModel(frame);

    // The bars around the first row of each pane, one pixel wide: corners
    // and a pixel inside that the glyphs show through.
    const struct { int left, right, colour; } bars[] = {{12, 136, 9}, {284, 416, 10}, {444, 624, 11}};
    for (const auto& bar : bars) {
        for (int x : {bar.left, bar.right})
            for (int y : {83, 97}) EXPECT_EQ(at(frame, x, y), bar.colour) << x << "," << y;
        EXPECT_EQ(at(frame, bar.left + 1, 84), 1);
        EXPECT_EQ(at(frame, bar.left - 1, 83), 1);
    }
    // Glyph ink: the frame's top left corner, its outer line two pixels in as
    // the ROM draws it, and the "F" of "File:" (row 2, column 5).
    EXPECT_EQ(at(frame, 1, 5), 1);
    EXPECT_EQ(at(frame, 2, 5), 15);
    EXPECT_EQ(at(frame, 3, 6), 15);
    EXPECT_EQ(at(frame, 4, 6), 1);
    for (int x = 32; x <= 38; ++x) EXPECT_EQ(at(frame, x, 16), 15) << x;
    EXPECT_EQ(at(frame, 39, 16), 1);
}

TEST_F(FrameOfEditor, AfterMovesAndAPlacement) {
    dir.write("alpha.rdl", "");
    for (const auto& key : {keys::down, keys::down, keys::tab, keys::down, keys::enter, keys::tab}) headlessKey(key);
    runEditor();
    const Frame& frame = render();
    keepFrame(frame, "moved.ppm");
    expectFrameMatchesModel(frame);
    // The catalogue's bar left row 7 for row 9; its old place shows the
    // background where it crossed no ink.
    EXPECT_EQ(at(frame, 12, 97), 1);
    EXPECT_EQ(at(frame, 12, 125), 9);
}
