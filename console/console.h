// The console: an 80 x 25 text display on a 640 x 350 pixel plane, the
// keyboard, line entry, the mouse driver and the way the program ends. The
// editor reaches the platform only through these routines; they change the
// display model, and a back end presents it.
#pragma once

#include <cstdint>
#include <string>

#include "console/process.h"

// Display: rows 1..25, columns 1..80; pixels x 0..639, y 0..349.
constexpr int screenRows = 25;
constexpr int screenCols = 80;
constexpr int screenWidth = 640;
constexpr int screenHeight = 350;
constexpr int cellWidth = 8;
constexpr int cellHeight = 14;

void openDisplay();
// The next presentation shows every cell anew, also those the model did not
// change: the way to repair a display that other programs wrote over.
void repaintDisplay();
void clearScreen();
// Moves the text cursor; it stays hidden except while an entry waits.
void placeCursor(int row, int col);
void writeText(const std::string& text);
void writeLine(const std::string& text);
void writeNumberLine(int value);
void drawRectangle(int x1, int y1, int x2, int y2, int colour);
// The cursor to column 1 of the next row; on rows 24 and 25, rows 1 to 24
// scroll up instead.
void lineEnd();

// Number text: a blank or "-", the digits, one trailing blank.
std::string numberText(int value);

// Key texts: "" when none waits, one byte for an ordinary key, byte 0 and the
// scan code for an extended key.
std::string extendedKey(uint8_t scanCode);

// How long a key read may wait. While a mouse button is held, passes follow
// the held-button schedule of the back end: one pass at the press, the next
// after an initial delay, then one per repeat interval; a key, a press, a
// release or a lost focus wakes the loop at once. Pointer motion while held
// does not, so that one quick click acts once.
enum class KeyWait {
    pass,   // a pass is due: answer at once (no button held) or at the next held-button pass
    idle,   // nothing is due: wait for input without limit (or the next held-button pass)
    entry,  // an entry line waits for its next key, without limit
};
std::string readKey(KeyWait wait = KeyWait::pass);

// Entry lines at the cursor; a refused entry is asked for again.
std::string enterText();
int16_t enterInteger();

// What is typed into the entry line that waits ("" when none waits, or it
// is empty), and its value as Enter would take it: false where it would be
// refused. It is unsaved work: the close question asks for it, and an end
// against the user's will keeps it.
const std::string& openEntryText();
bool openEntryAsText(std::string& value);
bool openEntryAsInteger(int16_t& value);
// The close question's Save with an entry open: the entry ends as Enter
// ends it, the command goes on, and then the program saves and ends (true
// once, when that is due; a refused entry calls it off).
void saveAfterEntry();
bool takeSaveAfterEntry();

// The mouse driver: functions 0 reset, 1 show, 2 hide, 3 status.
void mouseCall(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx);
int16_t mouseReset();
void mouseShowCursor();
void mouseHideCursor();

// The command tail: arguments joined by single blanks, leading blanks
// dropped, a-z upper-cased.
void setCommandLine(int argc, char** argv, int first);
std::string commandTail();

// The name of what is being edited (the mission file's), for a back end that
// shows it, such as a window in its title; "" for none.
void setDocumentName(const std::string& name);
const std::string& documentName();
// Whether it holds changes that are not saved: the title's mark, and the
// question before a window's close would lose them.
void setDocumentChanged(bool changed);
bool documentChanged();
// What the user must learn of, one line each (where a file's previous
// content was kept, a recovery file that an earlier run left): a window
// shows it in its title; "" for none.
void setDocumentNote(const std::string& note);
const std::string& documentNote();

// The title of what is being edited, as a window or a terminal shows it:
// "NAME - msnedit", "*" ahead while there are unsaved changes, the notes
// after it on one line; each byte as the glyph the display draws (UTF-8, or
// an ASCII stand-in), so that no byte of a name acts on a terminal.
std::string documentTitle(bool unicode);
// Each byte of the text as the glyph the display draws for it.
std::string displayGlyphs(const std::string& text, bool unicode);
std::string titleOf(const std::string& name, bool changed, const std::string& note, bool unicode);

// Whether standard error shows on the display the program opens (a
// terminal's): what it writes there before the display opens is then hidden.
bool standardErrorOnDisplay();

// The question that a window asks before unsaved changes would be lost
// (its close, a dropped file): Save, Don't Save or Cancel.
enum class SaveAnswer { save, discard, cancel };
SaveAnswer askToSaveChanges();
// The program's save for the question's Save: true when the document was
// saved; a failure has then been reported and editing goes on.
void setSaveForQuestion(bool (*save)());
// A file dropped on the window, taken once: its path as the system gives
// it; "" when none waits. A drop makes a waiting pass return.
std::string takeDroppedFile();
// A file chosen in a window's Save As dialog, taken once as a dropped one.
std::string takeSaveAsFile();

// Every way out of the program goes through ProgramEnd (process.h).
[[noreturn]] void endProgram(int status);
// The program's last work on an involuntary end that no ProgramEnd can carry
// to main (the window's display gone, in the display library's exit): a
// back end runs it there, once, just before the process ends. An end that
// may yet be called off (a session's end, which another program can cancel)
// leaves it set for the end that comes after.
void setInvoluntaryEndWork(void (*work)());
void runInvoluntaryEndWork(bool mayBeCalledOff = false);
// Shows the message and "Hit any key to return to system", waits for a key,
// then ends the program with a non-zero status.
[[noreturn]] void reportFailure(const std::string& message);
// A failure that the program survives: work that cannot be done (a file
// that cannot be read or written) throws it, and the command that started
// the work reports it with showFailure and goes on.
struct Failure {
    std::string message;
};
// The message of an allocation failure.
inline constexpr const char* outOfMemory = "Out of memory";
// Shows the message on row 1 and "Hit any key to continue" on row 2 of a
// cleared screen and waits for a key; the caller then redraws its screen.
void showFailure(const std::string& message);
