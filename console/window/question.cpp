// The question's picture: what a DOS program of the display's time drew for
// it, a double-line box on blue with the text in white, and buttons outlined
// in one pixel as the selection bars are, each with its key's letter in
// yellow.
#include "console/window/question.h"

#include "console/window/font.h"

// Each label is exactly as long as its cell range, so " Save " with six characters fills 25 to 30.
// The blank in front keeps the key letter at index 1, where drawSaveQuestion looks for it.
const QuestionButton questionButtons[3] = {
    {SaveAnswer::save, " Save ", 25, 30},
    {SaveAnswer::discard, " Don't Save ", 34, 45},
    {SaveAnswer::cancel, " Cancel ", 49, 56},
};

namespace {

constexpr uint8_t ink = 15, background = 1, outline = 11, keyInk = 14;

void fillCells(Frame& frame, int top, int bottom, int left, int right) {
    for (int y = (top - 1) * cellHeight; y < bottom * cellHeight; ++y)
        for (int x = (left - 1) * cellWidth; x < right * cellWidth; ++x) frame[y * screenWidth + x] = background;
}

// Writes the whole cell, background pixels too, so it wipes whatever was there. The font's high
// bit is the leftmost pixel.
void glyph(Frame& frame, int row, int col, uint8_t byte, uint8_t colour = ink) {
    for (int line = 0; line < cellHeight; ++line)
        for (int i = 0; i < cellWidth; ++i)
            frame[((row - 1) * cellHeight + line) * screenWidth + (col - 1) * cellWidth + i] =
                romFont[byte][line] & (0x80 >> i) ? colour : background;
}

void text(Frame& frame, int row, int col, const std::string& bytes) {
    // Through uint8_t, since char may be signed and a byte such as 0xCD would then index the font
    // below zero.
    for (size_t i = 0; i < bytes.size(); ++i)
        glyph(frame, row, col + static_cast<int>(i), static_cast<uint8_t>(bytes[i]));
}

void horizontal(Frame& frame, int y, int x1, int x2, uint8_t colour) {
    for (int x = x1; x <= x2; ++x) frame[y * screenWidth + x] = colour;
}

void vertical(Frame& frame, int x, int y1, int y2, uint8_t colour) {
    for (int y = y1; y <= y2; ++y) frame[y * screenWidth + x] = colour;
}

}  // namespace

void drawSaveQuestion(Frame& frame, const std::string& name) {
    // A blank cell around the box keeps it apart from the frames beneath.
    fillCells(frame, questionTop - 1, questionBottom + 1, questionLeft - 1, questionRight + 1);
    int inside = questionRight - questionLeft - 1;
    glyph(frame, questionTop, questionLeft, 0xC9);
    glyph(frame, questionTop, questionRight, 0xBB);
    glyph(frame, questionBottom, questionLeft, 0xC8);
    glyph(frame, questionBottom, questionRight, 0xBC);
    text(frame, questionTop, questionLeft + 1, std::string(inside, '\xCD'));
    text(frame, questionBottom, questionLeft + 1, std::string(inside, '\xCD'));
    for (int row = questionTop + 1; row < questionBottom; ++row) {
        glyph(frame, row, questionLeft, 0xBA);
        glyph(frame, row, questionRight, 0xBA);
    }
    const std::string before = "Save changes to ", after = "?";
    // With 46 cells inside, a blank kept at each end, 16 characters before the name and one after,
    // 27 are left for the name.
    size_t room = inside - 2 - before.size() - after.size();
    // A name of 30 characters keeps its last 24 behind the three dots, which fills the 27 exactly.
    std::string shown = name.size() <= room ? name : "..." + name.substr(name.size() - (room - 3));
    std::string line = before + shown + after;
    text(frame, questionTop + 2, questionLeft + 1 + (inside - static_cast<int>(line.size())) / 2, line);
    for (const QuestionButton& button : questionButtons) {
        text(frame, questionButtonRow, button.first, button.label);
        // Draws the letter a second time, over the white one that text() has just put there.
        glyph(frame, questionButtonRow, button.first + 1, static_cast<uint8_t>(button.label[1]), keyInk);
        int x1 = (button.first - 1) * cellWidth, x2 = button.last * cellWidth - 1;
        int y1 = (questionButtonRow - 1) * cellHeight, y2 = questionButtonRow * cellHeight - 1;
        // The outline lies on the outermost pixels of the button's own cells, so it must come
        // after the glyphs, which would overwrite it.
        horizontal(frame, y1, x1, x2, outline);
        horizontal(frame, y2, x1, x2, outline);
        vertical(frame, x1, y1, y2, outline);
        vertical(frame, x2, y1, y2, outline);
    }
}

// Tests against the table the buttons are drawn from, so the outline itself counts as part of the
// button, and the gaps between buttons give no answer.
std::optional<SaveAnswer> questionButtonAt(int x, int y) {
    if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) return std::nullopt;
    int row = y / cellHeight + 1, col = x / cellWidth + 1;
    if (row != questionButtonRow) return std::nullopt;
    for (const QuestionButton& button : questionButtons)
        if (col >= button.first && col <= button.last) return button.answer;
    return std::nullopt;
}
