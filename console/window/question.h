// The window's question before unsaved changes are lost: a double-line box
// in the middle of the picture, in the display's own glyphs and colours,
// with three buttons. Drawn over a frame, never into the display model.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "console/window/framebuffer.h"

// The box's text rows and columns (1-based, as the screen's), and each
// button's cells on its row.
constexpr int questionTop = 10, questionBottom = 16, questionLeft = 17, questionRight = 64;
constexpr int questionButtonRow = 14;
struct QuestionButton {
    SaveAnswer answer;
    const char* label;  // its first letter is its key
    int first, last;    // its cells on questionButtonRow
};
extern const QuestionButton questionButtons[3];

// "Save changes to NAME?" over the frame; name in code page 437, its start
// left out where it is too long for the box.
void drawSaveQuestion(Frame& frame, const std::string& name);
// The answer whose button holds this picture pixel.
std::optional<SaveAnswer> questionButtonAt(int x, int y);
