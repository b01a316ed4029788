// The window back end: SDL2 shows the display model pixel for pixel, scaled,
// and reads the keyboard and the mouse. The program waits here in SDL's
// event wait: without limit while nothing happens, to the next blink while
// an entry waits, paced while a mouse button is held.
#include "console/window/window.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "console/backend.h"
#include "console/display.h"
#include "console/mouse_driver.h"
#include "console/pc_keys.h"
#include "console/process.h"
#include "console/window/events.h"
#include "console/window/file_dialog.h"
#include "console/window/framebuffer.h"
#include "console/window/question.h"
#include "console/window/session.h"
#include "console/window/window_manager.h"

namespace {

constexpr auto blinkHalf = std::chrono::milliseconds(cursorBlinkMs);
// How long the opening waits at most for the window manager's frame.
constexpr int frameWaitMs = 150;
constexpr int largestFrame = 100;  // pixels, across and down

// Everything the back end knows of the window it has open, reset as a whole
// when it opens.
struct WindowState {
    SDL_Window* window = nullptr;
    // The picture goes to the window's own surface, scaled here, and only
    // the rows that changed go to the window system; through a renderer
    // (renderer and texture) where the user names one (SDL_RENDER_DRIVER),
    // or where the surface's pixels are not 32-bit.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int surfaceWidth = 0, surfaceHeight = 0;  // the window's surface as last drawn on
    bool wholeFrameDue = true;                // the texture must be made again from the whole model
    bool cursorDue = false;                   // the blink changed: the cursor's row again
    int cursorRowShown = 0;                   // where the cursor was last drawn, 0-based
    bool redrawDue = true;                    // the window must be drawn again from the texture
    bool cursorOn = true;                     // the blink's phase
    bool blinking = false;
    TimePoint nextBlink{};
    std::string shownName;              // the title as last set
    int hostButtons = 0;                // PC bits, as the button events left them
    bool dropText = false;              // the press just decoded drops its text (Ctrl, Alt, a keypad digit)
    std::deque<std::string> typedKeys;  // keys made by one event, handed over one by one
    bool entryWaits = false;            // an entry line waits: paste types into it
    bool questionShown = false;         // the question before a close is over the picture
    std::string questionName;           // the document it asks about
    // The opening's scale waits for the window manager's frame, after the
    // first picture: the screen's usable area, until when, and whether due.
    SDL_Rect fitRoom{0, 0, 0, 0};
    TimePoint fitUntil{};
    bool fitDue = false;
    // Without a window manager, the window covers the screen itself for
    // full screen, and goes back to where it was.
    bool screenCovered = false;
    SDL_Rect beforeCovering{};
};

WindowState win;

// A copy of this, not a temporary: GCC's -O3 takes a moved-from temporary's
// strings for uninitialised.
void resetWindowState() {
    static const WindowState fresh;
    win = fresh;
}

// The picture's buffers: made again whole at every open.
Frame frame;
std::array<uint32_t, screenWidth * screenHeight> pixels;
std::function<void(KeyWait)> onWait;  // the tests' hook: set before an open, kept across it

// End signals come in on the main thread (the process layer notes them),
// where they also cut a blocking read short. A thread of ours, started with
// them blocked as SDL's are, passes the process layer's wake-up on as an
// event of ours, so that SDL's wait ends too.
std::mutex openLock;  // guards sdlReady against the wake-up thread
bool sdlReady = false;
Uint32 wakeEvent = 0;
Uint32 dialogEvent = 0;  // a file dialog is over

void* passWakeUps(void*) {
    for (;;) {
        waitForWake();
        std::lock_guard<std::mutex> guard(openLock);
        if (sdlReady) {
            SDL_Event wake{};
            wake.type = wakeEvent;
            SDL_PushEvent(&wake);
        }
    }
    return nullptr;
}

// With the end signals held by the caller, so that the thread inherits them blocked.
void startWakeUps() {
    static bool started = false;
    pthread_t thread;
    if (!started && pthread_create(&thread, nullptr, passWakeUps, nullptr) == 0) {
        pthread_detach(thread);
        started = true;
    }
}

// While SDL starts its threads (until the window is open) the end signals
// wait, so that those threads are started with them blocked.
struct SignalsHeld {
    SignalsHeld() { processHoldSignals(true); }
    ~SignalsHeld() { processHoldSignals(false); }
};

// SDL reached no display: the message names the one that DISPLAY (or
// WAYLAND_DISPLAY) names, with SDL's reason, which SDL gives only when asked
// for that display's driver alone. SDL is down when this is called.
std::string noDisplayMessage() {
    const char* names[][2] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};
    for (const auto& [variable, driver] : names) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        std::string reason = SDL_Init(SDL_INIT_VIDEO) != 0 ? SDL_GetError() : "";
        SDL_Quit();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        return std::string("cannot open a window on the display ") + variable + "=" + value +
               (reason.empty() ? "" : " names: " + reason);
    }
    return "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)";
}

// Exit while the window is open: on X, from Xlib, the display gone.
void endWithDisplayGone() {
    if (win.window) windowDisplayGone();
}

[[noreturn]] void fail(const std::string& what) {
    std::string message = what + ": " + SDL_GetError();
    backendClose();
    throw ProgramEnd{1, message};
}

// The window's size in pixels.
void outputSize(int& width, int& height) {
    if (win.renderer)
        SDL_GetRendererOutputSize(win.renderer, &width, &height);
    else
        SDL_GetWindowSizeInPixels(win.window, &width, &height);
}

// The window's surface, at its size now; nullptr where SDL cannot give one.
SDL_Surface* windowSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    return surface && surface->format->BytesPerPixel == 4 ? surface : nullptr;
}

// Picture rows first..end-1 into the window's surface; the part of the
// window they cover, in rect.
void surfaceRows(SDL_Surface* surface, int first, int end, SDL_Rect& rect) {
    PictureRect picture = pictureRect(surface->w, surface->h);
    int scale = picture.w / screenWidth;
    std::array<uint32_t, 16> colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = SDL_MapRGB(surface->format, palette[i] >> 16, palette[i] >> 8 & 0xFF, palette[i] & 0xFF);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    scalePictureRows(frame, first, end, scale, colours, surface->pixels, surface->pitch, surface->w, surface->h,
                     picture.x, picture.y);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    rect = SDL_Rect{picture.x, picture.y + first * scale, std::min(picture.w, surface->w - picture.x),
                    (end - first) * scale};
    SDL_IntersectRect(&rect, &surface->clip_rect, &rect);
}

// The whole window on its surface: the letterbox and the picture.
void drawSurface(SDL_Surface* surface) {
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, palette[0] >> 16, palette[0] >> 8 & 0xFF, palette[0] & 0xFF));
    SDL_Rect rect;
    surfaceRows(surface, 0, screenHeight, rect);
}

void draw() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(win.renderer, &width, &height);
    PictureRect rect = pictureRect(width, height);
    SDL_SetRenderDrawColor(win.renderer, palette[0] >> 16, palette[0] >> 8 & 0xFF, palette[0] & 0xFF, 255);
    SDL_RenderClear(win.renderer);
    SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &target);
}

// The window within the bound every renderer draws, whatever a client or a
// window manager made of it: set back when it is larger, and false until it
// is back within, so that nothing is presented meanwhile. Events are taken
// in first: the window system may have changed the size since.
bool windowWithinBound() {
    SDL_PumpEvents();
    int pointW = 0, pointH = 0, pixelW = 0, pixelH = 0;
    SDL_GetWindowSize(win.window, &pointW, &pointH);
    outputSize(pixelW, pixelH);
    if (!boundWindowSize(pointW, pointH, pixelW, pixelH)) return true;
    SDL_SetWindowSize(win.window, pointW, pointH);
    return false;
}

// The same bound as the largest size a window manager lets the user give it.
void setLargestWindowSize() {
    int pointW = 0, pointH = 0, pixelW = 0, pixelH = 0;
    SDL_GetWindowSize(win.window, &pointW, &pointH);
    outputSize(pixelW, pixelH);
    SDL_SetWindowMaximumSize(win.window, largestWindowPoints(pointW, pixelW), largestWindowPoints(pointH, pixelH));
}

void makeTexture() {
    if (win.texture) SDL_DestroyTexture(win.texture);
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screenWidth,
                                    screenHeight);
    if (!win.texture) fail("cannot make the window's picture");
    SDL_SetTextureScaleMode(win.texture, SDL_ScaleModeNearest);
    win.wholeFrameDue = true;
}

void showTitle() {
    // A note stays in sight while the window is open, on one line.
    std::string note = documentNote();
    for (size_t at; (at = note.find('\n')) != std::string::npos;) note.replace(at, 1, "; ");
    std::string title = windowTitle(documentName(), documentChanged(), note);
    if (title == win.shownName) return;
    win.shownName = title;
    SDL_SetWindowTitle(win.window, title.c_str());
}

// Without a window manager SDL's full screen changes only SDL's idea of the
// window's size, not the window: the window then covers its screen itself,
// and Alt+Enter puts it back where it was.

bool coverScreen() {
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(win.window)), &screen) != 0) return false;
    SDL_GetWindowPosition(win.window, &win.beforeCovering.x, &win.beforeCovering.y);
    SDL_GetWindowSize(win.window, &win.beforeCovering.w, &win.beforeCovering.h);
    SDL_SetWindowPosition(win.window, screen.x, screen.y);
    SDL_SetWindowSize(win.window, screen.w, screen.h);
    return true;
}

void uncoverScreen() {
    SDL_SetWindowSize(win.window, win.beforeCovering.w, win.beforeCovering.h);
    SDL_SetWindowPosition(win.window, win.beforeCovering.x, win.beforeCovering.y);
}

// Pasted text, typed into the entry that waits.
void paste(char* text) {
    if (!text) return;
    for (const std::string& key : pasteKeys(text)) win.typedKeys.push_back(key);
    SDL_free(text);
}

// The middle button pastes what is selected (X's primary selection), or else
// the clipboard.
void pasteSelection() {
#if SDL_VERSION_ATLEAST(2, 26, 0)
    // Asked once: a selection's owner may answer only one request.
    char* text = SDL_GetPrimarySelectionText();
    if (text && *text) return paste(text);
    SDL_free(text);
#endif
    paste(SDL_GetClipboardText());
}

bool isPasteKey(const SDL_Keysym& keysym) {
    Uint16 mod = keysym.mod;
    bool ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT, other = mod & (KMOD_ALT | KMOD_GUI);
    if (other) return false;
    if (ctrl && !shift && keysym.sym == SDLK_v) return true;
    return shift && !ctrl && keysym.scancode == SDL_SCANCODE_INSERT;
}

// The window opens at the largest whole scale that fits the screen's usable
// area with the window manager's frame. It is made hidden: SDL makes the
// window anew for some renderers (OpenGL), which a window already shown
// would show as a flash, and a window manager might place it twice.
// The screen's usable area is given back for the fitting once the window
// shows; empty where it is not known.
SDL_Rect createHiddenWindow() {
    SDL_Rect room{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &room) != 0) room = SDL_Rect{0, 0, 0, 0};
    int scale = room.w > 0 ? openingScale(room.w, room.h) : 1;
    win.window =
        SDL_CreateWindow("msnedit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth * scale,
                         screenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    return room;
}

// The frame is known only once the window is shown: at first the scale
// without it, and a step smaller once the frame is known, should it not fit.
// True once nothing is left to wait for.
bool fitToFrame() {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(win.window, &top, &left, &bottom, &right) != 0) return true;
    if (top + left + bottom + right == 0 && consoleNow() < win.fitUntil) return false;
    const SDL_Rect& room = win.fitRoom;
    int framed = openingScaleFramed(room.w, room.h, left + right, top + bottom);
    if (framed != openingScale(room.w, room.h)) {
        SDL_SetWindowSize(win.window, screenWidth * framed, screenHeight * framed);
        SDL_SetWindowPosition(win.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    return true;
}

// The window manager tells its frame as it takes the window on: by the time
// the window is mapped, or a moment later. The first picture does not wait
// for it; the wait for events looks again until it comes or the wait ends.
// Without a window manager there is no frame to wait for.
void showAtFittingSize(const SDL_Rect& room) {
    SDL_ShowWindow(win.window);
    if (room.w <= 0) return;
    int scale = openingScale(room.w, room.h);
    // A frame larger than any window manager draws would not change the
    // scale: nothing to wait for.
    if (openingScaleFramed(room.w, room.h, largestFrame, largestFrame) == scale) return;
    win.fitRoom = room;
    win.fitUntil = consoleNow() + std::chrono::milliseconds(frameWaitMs);
    win.fitDue = !fitToFrame() && windowManagerPresent(win.window);
}

void toggleFullScreen() {
    bool full = SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN;
    if (win.screenCovered) {
        uncoverScreen();
        win.screenCovered = false;
    } else if (!full && !windowManagerPresent(win.window)) {
        win.screenCovered = coverScreen();
    } else {
        SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    win.redrawDue = true;
}

// A window point as a picture pixel, through the scale and the letterbox.
void toPicture(int pointX, int pointY, int& x, int& y) {
    int outputW = 0, outputH = 0, windowW = 0, windowH = 0;
    outputSize(outputW, outputH);
    SDL_GetWindowSize(win.window, &windowW, &windowH);
    double perPointX = windowW > 0 ? static_cast<double>(outputW) / windowW : 1;
    double perPointY = windowH > 0 ? static_cast<double>(outputH) / windowH : 1;
    pointToPicture(pictureRect(outputW, outputH), perPointX, perPointY, pointX, pointY, x, y);
}

HostEvent mouseEvent(int pointX, int pointY, int pressed) {
    HostEvent event;
    event.kind = HostEvent::mouseReport;
    event.buttons = win.hostButtons;
    event.pressed = pressed;
    toPicture(pointX, pointY, event.x, event.y);
    return event;
}

HostEvent keyEvent(const std::string& key) {
    HostEvent event;
    event.kind = HostEvent::keyPressed;
    event.key = key;
    // Typing shows the cursor at once; it blinks again from there.
    if (win.blinking) {
        if (!win.cursorOn) win.cursorDue = true;
        win.cursorOn = true;
        win.nextBlink = consoleNow() + blinkHalf;
    }
    return event;
}

// Ctrl+O and Ctrl+Shift+S, the desktop's Open and Save As.
std::optional<FileDialogKind> dialogKey(const SDL_Keysym& keysym) {
    Uint16 mod = keysym.mod;
    if (!(mod & KMOD_CTRL) || (mod & (KMOD_ALT | KMOD_GUI))) return std::nullopt;
    bool shift = mod & KMOD_SHIFT;
    if (keysym.sym == SDLK_o && !shift) return FileDialogKind::open;
    if (keysym.sym == SDLK_s && shift) return FileDialogKind::saveAs;
    return std::nullopt;
}

// Where the system shows no dialog, the typed entry of F1 or F3.
void typedInstead(FileDialogKind kind, const std::string& why) {
    bool open = kind == FileDialogKind::open;
    std::fprintf(stderr, "msnedit: %s: %s takes the name typed, as %s\n", why.c_str(), open ? "Ctrl+O" : "Ctrl+Shift+S",
                 open ? "F1" : "F3");
    win.typedKeys.push_back(extendedKey(open ? 0x3B : 0x3D));
}

// The system's dialog; where there is none, the typed entry.
void startFileDialog(FileDialogKind kind) {
    std::string why;
    if (fileDialogStart(kind, win.window, titleText(documentName()), dialogEvent, why) || why.empty()) return;
    typedInstead(kind, why);
}

// SDL holds a modifier down from its press until its release reaches the
// window. A window manager that takes Alt+F4 for itself (openbox) keeps the
// release: SDL on X11 reads the keyboard again when focus comes back, but
// under wine SDL sees no release and no change of focus, while Windows'
// own state (GetKeyState) has Alt up. Alt then stayed on every later key
// until it was pressed again. Where held keys can mean nothing (a question
// opening) or may have changed unseen (focus back, on Windows), they are
// forgotten: a release that comes after is ignored, a press counts afresh.
void forgetHeldKeys() { SDL_ResetKeyboard(); }

// What an event means to the console: true with the event to hand over.
bool translate(const SDL_Event& sdl, HostEvent& event) {
    bool afterCtrlOrAlt = win.dropText;
    win.dropText = false;
    switch (sdl.type) {
    case SDL_KEYDOWN: {
        if (win.entryWaits && isPasteKey(sdl.key.keysym)) {
            win.dropText = true;
            paste(SDL_GetClipboardText());
            return false;
        }
        if (auto kind = dialogKey(sdl.key.keysym); kind && !win.entryWaits) {
            win.dropText = true;
            if (!sdl.key.repeat) startFileDialog(*kind);
            return false;
        }
        KeyPress press = decodeKeyDown(sdl.key.keysym);
        win.dropText = press.dropText;
        if (press.toggleFullScreen) {
            if (!sdl.key.repeat) toggleFullScreen();
            return false;
        }
        if (press.key.empty()) return false;
        event = keyEvent(press.key);
        return true;
    }
    case SDL_TEXTINPUT:
        if (afterCtrlOrAlt) return false;
        for (const std::string& key : decodeTextInput(sdl.text.text)) win.typedKeys.push_back(key);
        return false;
    case SDL_MOUSEMOTION:
        // The buttons as SDL holds them: a release that went astray is over.
        win.hostButtons = pcButtons(sdl.motion.state);
        event = mouseEvent(sdl.motion.x, sdl.motion.y, 0);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int bit = pcButton(sdl.button.button);
        if (bit == 0) return false;
        bool down = sdl.type == SDL_MOUSEBUTTONDOWN;
        if (down && bit == 4 && win.entryWaits) pasteSelection();
        win.hostButtons = down ? win.hostButtons | bit : win.hostButtons & ~bit;
        event = mouseEvent(sdl.button.x, sdl.button.y, down ? bit : 0);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        // Away from the user (y > 0) is up; beside the picture, nothing.
        int notches = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y;
        int x = 0, y = 0;
        toPicture(sdl.wheel.mouseX, sdl.wheel.mouseY, x, y);
        std::string key = mouseWheelKey(-notches, x, y);
        for (int i = 0; !key.empty() && i < std::min(std::abs(notches), 16); ++i) win.typedKeys.push_back(key);
        return false;
    }
    case SDL_WINDOWEVENT:
        switch (sdl.window.event) {
        case SDL_WINDOWEVENT_CLOSE: event.kind = HostEvent::closeRequest; return true;
#ifdef _WIN32
        case SDL_WINDOWEVENT_FOCUS_GAINED: forgetHeldKeys(); return false;
#endif
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (win.hostButtons == 0) return false;
            win.hostButtons = 0;
            event.kind = HostEvent::focusLost;
            return true;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: win.redrawDue = true; return false;
        default: return false;
        }
    case SDL_QUIT: event.kind = HostEvent::closeRequest; return true;
    case SDL_DROPFILE:
        if (!sdl.drop.file) return false;
        event.kind = HostEvent::fileDropped;
        event.key = sdl.drop.file;
        SDL_free(sdl.drop.file);
        return true;
    case SDL_DROPTEXT: SDL_free(sdl.drop.file); return false;
    case SDL_RENDER_DEVICE_RESET:
        if (win.renderer) makeTexture();
        return false;
    case SDL_RENDER_TARGETS_RESET: win.redrawDue = true; return false;
    default:
        if (sdl.type == dialogEvent) {
            FileDialogKind kind;
            std::string path, why;
            if (!fileDialogTake(kind, path, why)) return false;
            if (!why.empty()) typedInstead(kind, why);
            if (path.empty()) return false;
            event.kind = kind == FileDialogKind::open ? HostEvent::fileDropped : HostEvent::saveAsChosen;
            event.key = path;
            return true;
        }
        return false;  // our wake-up among them: the signal is seen at the loop's top
    }
}

}  // namespace

void backendOpen() {
    if (win.window) return;
    resetWindowState();
    processStart();
    SignalsHeld held;
    startWakeUps();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // An editor waiting for a key has no reason to keep the screen awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A pass due at once takes what has come, also what came after SDL last
    // gathered its input; every wait hands over at most one event anyway.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    windowSystemHints();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    dropWakeUpsToAGoneWindow();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::string reason = SDL_GetError();
        SDL_Quit();
        processStop();
        throw ProgramEnd{1, asked && *asked ? "cannot open a window: " + reason : noDisplayMessage()};
    }
    // With no display SDL falls back on drivers that show nothing: a window
    // there would wait for keys that can never come.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
        SDL_Quit();
        processStop();
        throw ProgramEnd{1, noDisplayMessage()};
    }
    wakeEvent = SDL_RegisterEvents(2);
    dialogEvent = wakeEvent + 1;
    SDL_Rect room = createHiddenWindow();
    if (!win.window) fail("cannot open a window");
    // Measured on X (Xvfb) and under wine, a key's frame through the
    // window's surface, only its changed rows sent, takes a fraction of what
    // any renderer's whole present takes, and the first frame no longer.
    const char* renderDriver = std::getenv("SDL_RENDER_DRIVER");
    bool useRenderer = renderDriver && *renderDriver;
    // The surface in the window system's own memory (X's shared memory,
    // Windows' GDI), not one more texture: SDL would otherwise open a
    // trial OpenGL window first to decide.
    if (!useRenderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (useRenderer || !windowSurface()) {
        // No vsync: a key's frame goes out at once.
        win.renderer = SDL_CreateRenderer(win.window, -1, 0);
        if (!win.renderer) fail("cannot draw in the window");
    }
    // Smaller, nearest-neighbour scaling would drop whole pixel lines. Only
    // now: a window made anew for the renderer has lost what was set before.
    SDL_SetWindowMinimumSize(win.window, screenWidth, screenHeight);
    setLargestWindowSize();
    // The window as the renderer left it.
    windowWatchSessionEnd(win.window);
    if (win.renderer) makeTexture();
    showAtFittingSize(room);
    {
        std::lock_guard<std::mutex> guard(openLock);
        sdlReady = true;
    }
    static bool atExitSet = false;
    if (!atExitSet) atExitSet = std::atexit(endWithDisplayGone) == 0;
}

void backendClose() {
    {
        std::lock_guard<std::mutex> guard(openLock);
        bool open = sdlReady || win.window;
        sdlReady = false;
        if (!open) {
            processStop();
            return;
        }
    }
    fileDialogEnd();
    if (win.texture) SDL_DestroyTexture(win.texture);
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    resetWindowState();
    SDL_Quit();
    processStop();
}

void backendPresent() {
    if (!win.window) return;
    showTitle();
    // The rows to make again: those the model changed, and the cursor's old
    // and new rows when it moved or blinked.
    std::array<bool, screenRows> due = display.rowChanged;
    if (win.wholeFrameDue || win.questionShown) due.fill(true);
    if (display.cursorChanged || win.cursorDue) {
        int row = std::clamp(display.cursorRow, 1, screenRows) - 1;
        due[win.cursorRowShown] = due[row] = true;
        win.cursorRowShown = row;
    }
    if (!win.renderer) {
        // The whole window after a change of size or an exposure, else the
        // rows that changed. A window's surface is as large as the window:
        // made again only within the bound.
        int width = 0, height = 0;
        outputSize(width, height);
        if (width != win.surfaceWidth || height != win.surfaceHeight) win.redrawDue = true;
        if (win.redrawDue && !windowWithinBound()) return;
        SDL_Surface* surface = windowSurface();
        if (!surface) return;
        win.surfaceWidth = surface->w;
        win.surfaceHeight = surface->h;
        if (win.redrawDue) due.fill(true);
        std::array<SDL_Rect, screenRows> rects;
        int count = 0;
        if (std::find(due.begin(), due.end(), true) != due.end()) {
            renderFrame(display, win.cursorOn, frame);
            if (win.questionShown) drawSaveQuestion(frame, win.questionName);
            if (win.redrawDue) {
                drawSurface(surface);
            } else {
                for (int first = 0; first < screenRows; ++first) {
                    if (!due[first]) continue;
                    int end = first;
                    while (end < screenRows && due[end]) ++end;
                    surfaceRows(surface, first * cellHeight, end * cellHeight, rects[count]);
                    if (rects[count].w > 0 && rects[count].h > 0) ++count;
                    first = end;
                }
            }
        }
        if (win.redrawDue)
            SDL_UpdateWindowSurface(win.window);
        else if (count > 0)
            SDL_UpdateWindowSurfaceRects(win.window, rects.data(), count);
        display.rowChanged.fill(false);
        display.cursorChanged = false;
        win.wholeFrameDue = win.cursorDue = win.redrawDue = false;
        return;
    }
    if (std::find(due.begin(), due.end(), true) != due.end()) {
        renderFrame(display, win.cursorOn, frame);
        if (win.questionShown) drawSaveQuestion(frame, win.questionName);
        for (int first = 0; first < screenRows; ++first) {
            if (!due[first]) continue;
            int end = first;
            while (end < screenRows && due[end]) ++end;
            size_t from = static_cast<size_t>(first) * cellHeight * screenWidth;
            size_t to = static_cast<size_t>(end) * cellHeight * screenWidth;
            for (size_t i = from; i < to; ++i) pixels[i] = 0xFF000000 | palette[frame[i] & 15];
            SDL_Rect rows{0, first * cellHeight, screenWidth, (end - first) * cellHeight};
            SDL_UpdateTexture(win.texture, &rows, &pixels[from], screenWidth * sizeof(pixels[0]));
            first = end;
        }
        win.redrawDue = true;
    }
    display.rowChanged.fill(false);
    display.cursorChanged = false;
    win.wholeFrameDue = win.cursorDue = false;
    if (win.redrawDue && windowWithinBound()) {
        draw();
        SDL_RenderPresent(win.renderer);
        win.redrawDue = false;
    }
}

HostEvent backendWaitEvent(KeyWait wait, std::optional<TimePoint> deadline) {
    if (!win.window) throw ProgramEnd{1, "the window is not open"};
    win.entryWaits = wait == KeyWait::entry;
    bool blink = wait == KeyWait::entry && display.cursorVisible;
    if (blink != win.blinking) {
        win.blinking = blink;
        win.cursorOn = true;
        win.nextBlink = consoleNow() + blinkHalf;
        win.cursorDue = true;
    }
    backendPresent();
    SDL_ShowCursor(mousePointerShown() ? SDL_ENABLE : SDL_DISABLE);
    if (onWait) onWait(wait);
    for (;;) {
        if (int sig = pendingEndSignal()) throw ProgramEnd{128 + sig, ""};
        if (!win.typedKeys.empty()) {
            HostEvent event = keyEvent(win.typedKeys.front());
            win.typedKeys.pop_front();
            return event;
        }
        std::optional<TimePoint> until = deadline;
        if (win.blinking && (!until || win.nextBlink < *until)) until = win.nextBlink;
        if (win.fitDue) {
            TimePoint look = consoleNow() + std::chrono::milliseconds(5);
            if (!until || look < *until) until = look;
        }
        SDL_Event sdl;
        int got = until ? SDL_WaitEventTimeout(&sdl, millisecondsUntil(*until)) : SDL_WaitEvent(&sdl);
        if (win.fitDue && fitToFrame()) win.fitDue = false;
        if (got) {
            HostEvent event;
            bool handOver = translate(sdl, event);
            backendPresent();
            if (handOver) return event;
            continue;
        }
        if (!until) throw ProgramEnd{1, std::string("the window's events: ") + SDL_GetError()};
        TimePoint now = consoleNow();
        if (win.blinking && now >= win.nextBlink) {
            win.cursorOn = !win.cursorOn;
            win.nextBlink = now + blinkHalf;
            win.cursorDue = true;
            backendPresent();
        }
        if (deadline && now >= *deadline) return HostEvent{};
    }
}

bool backendMouseEnable() {
    if (!win.window) return false;
    // The driver starts where the host's pointer is, when it is over the
    // picture, else in the centre. SDL learns that the pointer is over the
    // window from the window system's events: those that have come count.
    SDL_PumpEvents();
    int pointX = 0, pointY = 0, x = 0, y = 0;
    SDL_GetMouseState(&pointX, &pointY);
    if (SDL_GetMouseFocus() == win.window) {
        toPicture(pointX, pointY, x, y);
        if (x >= 0 && x < screenWidth && y >= 0 && y < screenHeight) mouseSetState(0, x, y);
    }
    return true;
}

void backendRepaintAll() {
    win.wholeFrameDue = true;
    win.redrawDue = true;
}

void windowOnWait(std::function<void(KeyWait)> hook) { onWait = std::move(hook); }

SDL_Window* windowHandle() { return win.window; }

std::vector<uint32_t> windowReadBack(int& width, int& height) {
    width = height = 0;
    std::vector<uint32_t> out;
    if (!win.window) return out;
    if (!win.renderer) {
        SDL_Surface* surface = windowSurface();
        if (!surface) return out;
        width = surface->w;
        height = surface->h;
        out.resize(static_cast<size_t>(width) * height);
        if (SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                              SDL_PIXELFORMAT_ARGB8888, out.data(), width * 4) != 0)
            out.clear();
        for (uint32_t& pixel : out) pixel &= 0xFFFFFF;
        return out;
    }
    SDL_GetRendererOutputSize(win.renderer, &width, &height);
    out.resize(static_cast<size_t>(width) * height);
    draw();
    if (SDL_RenderReadPixels(win.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), width * 4) != 0) out.clear();
    for (uint32_t& pixel : out) pixel &= 0xFFFFFF;
    win.redrawDue = true;
    return out;
}

namespace {

// The question over the picture while it lives, the picture as it was after.
struct QuestionShown {
    explicit QuestionShown(const std::string& name) {
        win.questionShown = true;
        win.questionName = name;
        backendPresent();
    }
    ~QuestionShown() {
        win.questionShown = false;
        win.wholeFrameDue = true;
        if (win.window) backendPresent();
    }
    QuestionShown(const QuestionShown&) = delete;
    QuestionShown& operator=(const QuestionShown&) = delete;
};

std::optional<SaveAnswer> answerKey(const SDL_Keysym& keysym) {
    if (keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return std::nullopt;
    switch (keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_s: return SaveAnswer::save;
    case SDLK_d: return SaveAnswer::discard;
    case SDLK_ESCAPE:
    case SDLK_c: return SaveAnswer::cancel;
    default: return std::nullopt;
    }
}

}  // namespace

// Asked in the window's own event wait, so that the window is drawn, the
// window manager's ping answered and an end signal taken as always. A button
// answers when it is let go over the button it was pressed on.
SaveAnswer backendAskToSave(const std::string& name) {
    if (!win.window) return SaveAnswer::cancel;
    QuestionShown shown(name);
    // The Alt of the Alt+F4 that asked may still be held, as SDL sees it.
    forgetHeldKeys();
    SDL_ShowCursor(SDL_ENABLE);
    if (onWait) onWait(KeyWait::entry);
    int pressedOn = -1;  // the button the left button went down on
    for (;;) {
        checkInterrupt();
        SDL_Event sdl;
        if (!SDL_WaitEvent(&sdl)) throw ProgramEnd{1, std::string("the window's events: ") + SDL_GetError()};
        switch (sdl.type) {
        case SDL_KEYDOWN:
            if (auto answer = answerKey(sdl.key.keysym)) {
                // The letter that answered is no key for the editor (or for
                // a failed save's report) after it.
                win.dropText = true;
                return *answer;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (sdl.button.button != SDL_BUTTON_LEFT) break;
            int x = 0, y = 0;
            toPicture(sdl.button.x, sdl.button.y, x, y);
            std::optional<SaveAnswer> at = questionButtonAt(x, y);
            int button = at ? static_cast<int>(*at) : -1;
            if (sdl.type == SDL_MOUSEBUTTONDOWN) {
                pressedOn = button;
            } else {
                if (at && button == pressedOn) return *at;
                pressedOn = -1;
            }
            break;
        }
        case SDL_DROPFILE:
        case SDL_DROPTEXT: SDL_free(sdl.drop.file); break;
        case SDL_QUIT: return SaveAnswer::cancel;  // a second close request
        case SDL_WINDOWEVENT:
            if (sdl.window.event == SDL_WINDOWEVENT_CLOSE) return SaveAnswer::cancel;
            win.redrawDue = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            if (win.renderer) makeTexture();
            break;
        case SDL_RENDER_TARGETS_RESET: win.redrawDue = true; break;
        default: break;
        }
        backendPresent();
    }
}

bool standardErrorOnDisplay() { return false; }  // a window shows none of it
