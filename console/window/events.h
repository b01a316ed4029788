// What SDL's events mean to the console: key presses and typed text as key
// texts of the PC vocabulary, mouse buttons as the driver's bits, and window
// points as pixels of the 640 x 350 picture. Plain functions, tested as tables.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "console/console.h"

struct KeyPress {
    std::string key;                // the key text, "" for none
    bool toggleFullScreen = false;  // Alt+Enter: the window's own key, never the editor's
    // Ctrl or Alt was held, or the key gave its character itself: the text
    // SDL types for the same press (Alt+x types "x") is not typed as well.
    bool dropText = false;
};

KeyPress decodeKeyDown(const SDL_Keysym& keysym);
// One key text for each typed character that has one (ASCII or code page 437).
std::vector<std::string> decodeTextInput(const char* utf8);

// PC bits (1 left, 2 right, 4 middle) of one SDL button, and of SDL's button mask.
int pcButton(int sdlButton);
int pcButtons(Uint32 sdlMask);

// Where the picture lies in an output of this many pixels: at the largest
// whole scale that fits (at least 1), centred; the rest is letterbox.
struct PictureRect {
    int x = 0, y = 0, w = screenWidth, h = screenHeight;
};
PictureRect pictureRect(int outputWidth, int outputHeight);
// A window point (pixelsPerPoint > 1 on a HiDPI screen) as a picture pixel;
// outside the picture it lies outside 0..639 x 0..349.
void pointToPicture(const PictureRect& rect, double pixelsPerPointX, double pixelsPerPointY, int pointX, int pointY,
                    int& x, int& y);
// The largest whole scale at which the picture fits in this room, at least 1.
int openingScale(int roomWidth, int roomHeight);
// The same for a window that the window manager frames: the window and its
// frame fit in the room (the screen's usable area).
int openingScaleFramed(int roomWidth, int roomHeight, int frameWidth, int frameHeight);

// The largest window, in pixels across and down, that every renderer draws:
// more than an 8K screen (7680 x 4320), and a frame of it (256 MiB) far from
// what OpenGL's way through X cannot send (over 2 GiB, where libxcb aborts).
constexpr int largestWindowPixels = 8192;
// The most points across (or down) of a window whose pixels per point
// these sizes give, within that bound.
int largestWindowPoints(int points, int pixels);
// A window's size in points, with its size in pixels, brought within that
// bound (its pixels per point kept); false when it was within already.
bool boundWindowSize(int& pointWidth, int& pointHeight, int pixelWidth, int pixelHeight);

// Pasted text as typed keys: its first line, each character that can be typed.
std::vector<std::string> pasteKeys(const char* utf8);
// The window's title: "NAME - msnedit", "*" ahead while there are unsaved
// changes, and a note after it.
std::string windowTitle(const std::string& name, bool changed, const std::string& note);

// A document name for a window title: each byte as the code page 437
// character that the file box shows (control bytes as their pictures).
std::string titleText(const std::string& name);
