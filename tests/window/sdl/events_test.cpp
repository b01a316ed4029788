// SDL events pushed into the window back end: key presses and typed text in,
// key texts out; mouse events in, the driver's state out; the window's own
// events; and the geometry that maps points to picture pixels.
#include "console/window/events.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <vector>

#include "console/process.h"
#include "tests/window/sdl/window_fixture.h"

namespace {

// Feeds hand-made SDL events into the back end and checks what comes out the other end. Events go
// through SDL's queue. Most tests take them back with backendWaitEvent, key tests through keysFor,
// while the mouse state test calls readKey so that the reports reach mouseDriver. The WindowTest
// cases each open their own window, and within one test state carries from step to step: window
// size, held buttons, text still to be dropped. The WindowGeometry tests need no window, as they
// call the placing and scaling functions with plain numbers.
std::string ext(int scanCode) { return extendedKey(static_cast<uint8_t>(scanCode)); }

// Every key text the back end hands over for these events, until none is left.
std::vector<std::string> keysFor(const std::vector<SDL_Event>& events) {
    // The whole batch is queued before the first wait, so a key press and the text that follows it
    // are both there when the back end looks at the press.
    for (const SDL_Event& event : events) push(event);
    std::vector<std::string> keys;
    for (;;) {
        // The deadline is already reached when the wait starts, so it never blocks for long:
        // queued events come first, and timedOut means that the queue gave nothing more. One event
        // may yield several keys or none, so the loop counts on timedOut and not on the number of
        // events.
        HostEvent got = backendWaitEvent(KeyWait::entry, consoleNow());
        if (got.kind == HostEvent::timedOut) return keys;
        // Reports of other kinds, such as mouse reports, are passed over here, so an empty result
        // proves only that no key came.
        if (got.kind == HostEvent::keyPressed) keys.push_back(got.key);
    }
}

// Left-hand modifiers stand for both sides in most cases; the cases that check the right-hand keys
// name KMOD_RALT, KMOD_RCTRL or KMOD_RSHIFT themselves.
constexpr Uint16 shift = KMOD_LSHIFT, ctrl = KMOD_LCTRL, alt = KMOD_LALT, num = KMOD_NUM;

// Takes the key code from SDL's current layout, which suits keys that sit in the same place on
// every layout. Letters and digits go through keyDown with an explicit key code, so that the
// result does not hang on the layout of the machine running the test.
SDL_Event key(SDL_Scancode code, Uint16 mod = KMOD_NONE) { return keyDown(code, SDL_GetKeyFromScancode(code), mod); }

// One row of the key table: the events go in together, and the keys must come out in exactly this
// order. An empty list of keys means that the events must produce nothing.
struct KeyCase {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::string> keys;
};

}  // namespace

// The modifiers travel inside each event, because SDL_PushEvent does not change SDL's own keyboard
// state. All rows run in one window, so a row can also fail through something an earlier one left
// behind, such as text still marked to be dropped.
TEST_F(WindowTest, KeysBecomeTheirKeyTexts) {
    // Two sources can give the same character, the key press and the text event, and the rows pin
    // down which one counts. Keypad 4 with Shift and Num Lock off gives "4" from the press, and
    // the text "4" after it is dropped; a plain letter comes from its text alone. In code page 437
    // the euro sign has no byte and vanishes, while the "b" after it stays. Its literal is split
    // in two because a hex escape would otherwise swallow the b as another digit.
    const KeyCase cases[] = {
        {"F1 to F12",
         {key(SDL_SCANCODE_F1), key(SDL_SCANCODE_F2), key(SDL_SCANCODE_F3), key(SDL_SCANCODE_F10),
          key(SDL_SCANCODE_F11), key(SDL_SCANCODE_F12)},
         {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x44), ext(0x85), ext(0x86)}},
        {"Shift, Ctrl and Alt with F-keys",
         {key(SDL_SCANCODE_F1, shift), key(SDL_SCANCODE_F10, ctrl), key(SDL_SCANCODE_F4, alt),
          key(SDL_SCANCODE_F11, shift), key(SDL_SCANCODE_F12, ctrl), key(SDL_SCANCODE_F12, KMOD_RALT)},
         {ext(0x54), ext(0x67), ext(0x6B), ext(0x87), ext(0x8A), ext(0x8C)}},
        {"arrows, Shift+arrows as the arrows",
         {key(SDL_SCANCODE_UP), key(SDL_SCANCODE_DOWN), key(SDL_SCANCODE_LEFT), key(SDL_SCANCODE_RIGHT),
          key(SDL_SCANCODE_UP, shift)},
         {ext(0x48), ext(0x50), ext(0x4B), ext(0x4D), ext(0x48)}},
        {"Ctrl+Left, Ctrl+Right, Alt+Up",
         {key(SDL_SCANCODE_LEFT, ctrl), key(SDL_SCANCODE_RIGHT, KMOD_RCTRL), key(SDL_SCANCODE_UP, alt)},
         {ext(0x73), ext(0x74), ext(0x98)}},
        {"Home End PgUp PgDn, with Ctrl and Alt",
         {key(SDL_SCANCODE_HOME), key(SDL_SCANCODE_END), key(SDL_SCANCODE_PAGEUP), key(SDL_SCANCODE_PAGEDOWN),
          key(SDL_SCANCODE_HOME, ctrl), key(SDL_SCANCODE_PAGEDOWN, ctrl), key(SDL_SCANCODE_END, alt)},
         {ext(0x47), ext(0x4F), ext(0x49), ext(0x51), ext(0x77), ext(0x76), ext(0x9F)}},
        {"Insert and Delete, with Ctrl and Alt",
         {key(SDL_SCANCODE_INSERT), key(SDL_SCANCODE_DELETE), key(SDL_SCANCODE_INSERT, ctrl),
          key(SDL_SCANCODE_DELETE, alt)},
         {ext(0x52), ext(0x53), ext(0x92), ext(0xA3)}},
        {"Enter, keypad Enter, Ctrl+Enter",
         {key(SDL_SCANCODE_RETURN), key(SDL_SCANCODE_KP_ENTER), key(SDL_SCANCODE_RETURN, ctrl)},
         {"\r", "\r", "\n"}},
        {"Backspace, Ctrl+ and Alt+Backspace",
         {key(SDL_SCANCODE_BACKSPACE), key(SDL_SCANCODE_BACKSPACE, ctrl), key(SDL_SCANCODE_BACKSPACE, alt)},
         {"\b", "\x7f", ext(0x0E)}},
        {"Tab, Shift+Tab, Ctrl+Tab, Alt+Tab",
         {key(SDL_SCANCODE_TAB), key(SDL_SCANCODE_TAB, shift), key(SDL_SCANCODE_TAB, ctrl), key(SDL_SCANCODE_TAB, alt)},
         {"\t", ext(0x0F), ext(0x94), ext(0xA5)}},
        {"Esc, Alt+Esc", {key(SDL_SCANCODE_ESCAPE), key(SDL_SCANCODE_ESCAPE, alt)}, {"\x1b", ext(0x01)}},
        {"a held key repeats", {keyDown(SDL_SCANCODE_DOWN, SDLK_DOWN, 0, true)}, {ext(0x50)}},
        {"Alt+Enter is the window's own", {key(SDL_SCANCODE_RETURN, alt | KMOD_RALT)}, {}},
        {"Ctrl with Alt has no code", {key(SDL_SCANCODE_LEFT, ctrl | alt)}, {}},
        {"the logo key has none either", {key(SDL_SCANCODE_F2, KMOD_LGUI)}, {}},
        {"Ctrl+PrtSc", {key(SDL_SCANCODE_PRINTSCREEN, ctrl)}, {ext(0x72)}},

        {"keypad, Num Lock on: the digits, typed once",
         {key(SDL_SCANCODE_KP_8, num), textInput("8"), key(SDL_SCANCODE_KP_PERIOD, num), textInput(".")},
         {"8", "."}},
        {"keypad, Num Lock off: the cursor keys and the centre",
         {key(SDL_SCANCODE_KP_8), key(SDL_SCANCODE_KP_5), key(SDL_SCANCODE_KP_0), key(SDL_SCANCODE_KP_PERIOD),
          key(SDL_SCANCODE_KP_7), key(SDL_SCANCODE_KP_3)},
         {ext(0x48), ext(0x4C), ext(0x52), ext(0x53), ext(0x47), ext(0x51)}},
        {"keypad: Shift reverses Num Lock",
         {key(SDL_SCANCODE_KP_4, num | shift), key(SDL_SCANCODE_KP_4, shift), textInput("4")},
         {ext(0x4B), "4"}},
        {"keypad, Num Lock off, Shift: the digits from the keys themselves, the layout typing nothing",
         {key(SDL_SCANCODE_KP_7, shift), key(SDL_SCANCODE_KP_0, shift), key(SDL_SCANCODE_KP_5, KMOD_RSHIFT),
          key(SDL_SCANCODE_KP_PERIOD, shift)},
         {"7", "0", "5", "."}},
        {"... and once where the layout types them too", {key(SDL_SCANCODE_KP_9, shift), textInput("9")}, {"9"}},
        {"keypad with Ctrl, Num Lock on or off",
         {key(SDL_SCANCODE_KP_7, ctrl | num), key(SDL_SCANCODE_KP_1, ctrl)},
         {ext(0x77), ext(0x75)}},
        {"keypad with Alt: nothing", {key(SDL_SCANCODE_KP_1, alt | num), textInput("1")}, {}},

        {"typed letters come once, from the text",
         {keyDown(SDL_SCANCODE_A, SDLK_a), textInput("a"), keyDown(SDL_SCANCODE_A, SDLK_a, shift), textInput("A"),
          keyDown(SDL_SCANCODE_SPACE, SDLK_SPACE), textInput(" ")},
         {"a", "A", " "}},
        {"typed text in code page 437", {textInput("\xc3\xa9\xc3\xb1\xc2\xa3")}, {"\x82", "\xa4", "\x9c"}},
        {"a character without a byte is dropped",
         {textInput("\xe2\x82\xac"
                    "b")},
         {"b"}},
        {"control pictures type no control byte", {textInput("\xe2\x98\xba")}, {}},
        {"Ctrl+letters as control codes, Shift or not",
         {keyDown(SDL_SCANCODE_B, SDLK_b, ctrl), keyDown(SDL_SCANCODE_B, SDLK_b, ctrl | shift),
          keyDown(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, ctrl)},
         {"\x02", "\x02", "\x1b"}},
        {"undo, redo and save: Ctrl+Z, Ctrl+_, Ctrl+Y, Ctrl+Shift+Z (as Ctrl+Y), Ctrl+S",
         {keyDown(SDL_SCANCODE_Z, SDLK_z, ctrl), keyDown(SDL_SCANCODE_MINUS, SDLK_MINUS, ctrl),
          keyDown(SDL_SCANCODE_Y, SDLK_y, ctrl), keyDown(SDL_SCANCODE_Z, SDLK_z, ctrl | shift),
          keyDown(SDL_SCANCODE_S, SDLK_s, ctrl)},
         {"\x1a", "\x1f", "\x19", "\x19", "\x13"}},
        {"Ctrl+2 as the PC's NUL key", {keyDown(SDL_SCANCODE_2, SDLK_2, ctrl)}, {ext(0x03)}},
        {"Ctrl with a digit types nothing", {keyDown(SDL_SCANCODE_1, SDLK_1, ctrl), textInput("1")}, {}},
        {"Alt+letters and digits, their text dropped",
         {keyDown(SDL_SCANCODE_X, SDLK_x, alt), textInput("x"), keyDown(SDL_SCANCODE_Q, SDLK_q, alt | shift),
          textInput("Q"), keyDown(SDL_SCANCODE_1, SDLK_1, alt), textInput("1")},
         {ext(0x2D), ext(0x10), ext(0x78)}},
        {"Alt by the layout's letter", {keyDown(SDL_SCANCODE_Y, SDLK_z, alt), textInput("z")}, {ext(0x2C)}},
        {"after an Alt key, typing is typing again",
         {keyDown(SDL_SCANCODE_X, SDLK_x, alt), textInput("x"), keyDown(SDL_SCANCODE_Y, SDLK_y), textInput("y")},
         {ext(0x2D), "y"}},
        {"AltGr types the layout's character", {keyDown(SDL_SCANCODE_Q, SDLK_q, KMOD_MODE), textInput("@")}, {"@"}},
        {"modifier keys alone are no keys",
         {key(SDL_SCANCODE_LSHIFT, shift), key(SDL_SCANCODE_LCTRL, ctrl), key(SDL_SCANCODE_CAPSLOCK)},
         {}},
    };
    // The text of the row is added to the failure message, since the line number is the same for
    // every row.
    for (const KeyCase& c : cases) EXPECT_EQ(keysFor(c.events), c.keys) << c.what;
}

// Each fresh press of Enter with Alt, on the main keys or the keypad, flips the mode once and
// hands no key to the program. The steps build on each other: full screen on, still on after a
// repeat, then off.
TEST_F(WindowTest, AltEnterTogglesFullScreen) {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this mask holds for
    // either kind of full screen.
    auto full = [] { return (SDL_GetWindowFlags(windowHandle()) & SDL_WINDOW_FULLSCREEN) != 0; };
    ASSERT_FALSE(full());
    EXPECT_EQ(keysFor({key(SDL_SCANCODE_RETURN, alt)}), std::vector<std::string>{});
    EXPECT_TRUE(full());
    // A held Alt+Enter does not flicker.
    EXPECT_EQ(keysFor({keyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, alt, true)}), std::vector<std::string>{});
    // Had the repeat counted as a press, the window would have left full screen here.
    EXPECT_TRUE(full());
    EXPECT_EQ(keysFor({key(SDL_SCANCODE_KP_ENTER, alt)}), std::vector<std::string>{});
    EXPECT_FALSE(full());
}

// Wheel steps become arrow keys, one key for each step: y = -2 gives Down twice, and y = 0 gives
// nothing.
TEST_F(WindowTest, TheWheelAsUpAndDown) {
    auto wheel = [](int y, bool flipped = false, int pointX = 100, int pointY = 100) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        // With a flipped direction SDL reports y with the opposite sign, so y = 1 means down.
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = pointX;
        event.wheel.mouseY = pointY;
        return event;
    };
    const std::string up = ext(0x48), down = ext(0x50);
    EXPECT_EQ(keysFor({wheel(1)}), std::vector<std::string>{up});
    EXPECT_EQ(keysFor({wheel(-2)}), (std::vector<std::string>{down, down}));
    EXPECT_EQ(keysFor({wheel(1, true)}), std::vector<std::string>{down});
    EXPECT_EQ(keysFor({wheel(0)}), std::vector<std::string>{});
    // Over the black bands beside the picture the wheel does nothing.
    SDL_SetWindowSize(windowHandle(), 1400, 700);
    // Queued ahead of the wheel events, so the new size is taken before their points are judged.
    // The picture is then 1280 wide with 60 points of black on each side: x = 10 lies in the left
    // band, x = 700 inside the picture.
    push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_EQ(keysFor({wheel(1, false, 10, 300)}), std::vector<std::string>{});
    EXPECT_EQ(keysFor({wheel(1, false, 700, 300)}), std::vector<std::string>{up});
}

// Mouse events through the console's loop into the driver, at twice the
// display's size in a window wider than the picture's shape: the picture
// stands 60 points in, black bands on both sides.
TEST_F(WindowTest, MouseEventsBecomeTheDriversState) {
    SDL_SetWindowSize(windowHandle(), 1400, 700);
    push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    // Lets the back end take the new size now, before the driver is reset and any point is mapped.
    backendWaitEvent(KeyWait::pass, consoleNow());
    ASSERT_EQ(mouseReset(), 1);
    // Before the first report, with SDL knowing of no pointer over the
    // window: the screen's centre (over the picture it takes the host's
    // pointer: the test in a real X server shows it).
    EXPECT_EQ(mouseDriver.x, 320);
    EXPECT_EQ(mouseDriver.y, 175);
    // An event and the driver state expected after it. The steps depend on their order, because
    // buttons held in one step stay held in the next until a release or a motion says otherwise.
    struct Step {
        const char* what;
        SDL_Event event;
        // The buttons are bits: 1 left, 2 right, 4 middle, so left and right together make 3.
        int buttons, x, y;
    };
    // Points turn into pixels by taking off the left band and dividing by the scale of 2, rounding
    // down: x = 60 + 201 gives 201 / 2 = 100, y = 401 gives 200, and 60 + 1279 gives 639, the last
    // column.
    const Step steps[] = {
        {"motion: the pixel under the point", mouseMotion(60 + 201, 401), 0, 100, 200},
        {"the left button", mouseButton(true, SDL_BUTTON_LEFT, 60 + 201, 401), 1, 100, 200},
        {"the right button too", mouseButton(true, SDL_BUTTON_RIGHT, 60 + 400, 100), 3, 200, 50},
        {"left up", mouseButton(false, SDL_BUTTON_LEFT, 60 + 400, 100), 2, 200, 50},
        {"right up, middle down", mouseButton(false, SDL_BUTTON_RIGHT, 60, 0), 0, 0, 0},
        {"middle", mouseButton(true, SDL_BUTTON_MIDDLE, 60 + 1279, 699), 4, 639, 349},
        {"motion says what is held", mouseMotion(60 + 2, 2, SDL_BUTTON_LMASK), 1, 1, 1},
        {"a release lost elsewhere is over at the next motion", mouseMotion(60 + 4, 2, 0), 0, 2, 1},
    };
    for (const Step& step : steps) {
        push(step.event);
        readKey(KeyWait::pass);
        EXPECT_EQ(mouseDriver.buttons, step.buttons) << step.what;
        EXPECT_EQ(mouseDriver.x, step.x) << step.what;
        EXPECT_EQ(mouseDriver.y, step.y) << step.what;
    }
    // A click between two status calls is seen down once.
    int16_t ax = 3, bx = 0, cx = 0, dx = 0;
    // Function 3 of the mouse driver asks for buttons and position. This first call sets the
    // starting point, so that the second one answers for the click alone.
    mouseCall(ax, bx, cx, dx);
    push(mouseButton(true, SDL_BUTTON_LEFT, 100, 100));
    push(mouseButton(false, SDL_BUTTON_LEFT, 100, 100));
    readKey(KeyWait::pass);
    // One call for each of the two reports, so both press and release have reached the driver
    // before it is asked.
    readKey(KeyWait::pass);
    // The function number is set afresh and not relied on to survive the first call.
    ax = 3;
    mouseCall(ax, bx, cx, dx);
    // The status still shows the left button although it is up again: the press is kept for the
    // next status call, while mouseDriver.buttons below holds the present state.
    EXPECT_EQ(bx, 1);
    EXPECT_EQ(mouseDriver.buttons, 0);
    // Other buttons are none of the driver's.
    push(mouseButton(true, SDL_BUTTON_X1, 100, 100));
    EXPECT_EQ(backendWaitEvent(KeyWait::pass, consoleNow()).kind, HostEvent::timedOut);
}

// Points in the black bands are not clamped to the picture, so a receiver must expect coordinates
// below 0 or past 639.
TEST_F(WindowTest, PointsOutsideThePictureAreReportedOutside) {
    SDL_SetWindowSize(windowHandle(), 1400, 700);
    push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    backendWaitEvent(KeyWait::pass, consoleNow());
    // The division rounds down, also below zero: point 59 is one left of the picture, and -1 / 2
    // must give -1, since rounding toward zero would put it in column 0. On the right, 1340 gives
    // 1280 / 2 = 640, the first column outside.
    const struct {
        int pointX, pointY, x, y;
    } cases[] = {{59, 10, -1, 5}, {60, 10, 0, 5}, {1339, 699, 639, 349}, {1340, 10, 640, 5}, {1399, 0, 669, 0}};
    for (const auto& c : cases) {
        push(mouseMotion(c.pointX, c.pointY));
        HostEvent event = backendWaitEvent(KeyWait::pass, consoleNow());
        ASSERT_EQ(event.kind, HostEvent::mouseReport);
        EXPECT_EQ(event.x, c.x) << c.pointX;
        EXPECT_EQ(event.y, c.y) << c.pointY;
    }
}

TEST_F(WindowTest, WindowEvents) {
    // The close button, and a quit from the session, as the console's close request.
    push(windowEvent(SDL_WINDOWEVENT_CLOSE));
    // Without a deadline this wait ends only because the event is already queued; if the back end
    // swallowed the close request, the test would hang here and not fail.
    EXPECT_EQ(backendWaitEvent(KeyWait::idle, std::nullopt).kind, HostEvent::closeRequest);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_EQ(backendWaitEvent(KeyWait::entry, std::nullopt).kind, HostEvent::closeRequest);
    // Focus lost: only a held button makes it news.
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(backendWaitEvent(KeyWait::pass, consoleNow()).kind, HostEvent::timedOut);
    push(mouseButton(true, SDL_BUTTON_LEFT, 10, 10));
    // The press has to be taken first, since it is what makes the back end count a button as held
    // when the focus goes.
    EXPECT_EQ(backendWaitEvent(KeyWait::pass, consoleNow()).buttons, 1);
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(backendWaitEvent(KeyWait::pass, consoleNow()).kind, HostEvent::focusLost);
    // Exposed, minimised and restored: drawn again, nothing to hand over.
    for (Uint8 what : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED})
        push(windowEvent(what));
    // A single wait takes all three events. Had one been handed over, its kind would come back in
    // place of timedOut.
    EXPECT_EQ(backendWaitEvent(KeyWait::pass, consoleNow()).kind, HostEvent::timedOut);
}

// On Windows a console's Ctrl+C reaches the program through wine only from
// outside (tests/windows/window_test.sh).
#ifndef _WIN32
TEST_F(WindowTest, AnEndSignalEndsTheWait) {
    // The default action of each of these signals would end the test program itself, so the test
    // relies on their being caught while the window is open.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        kill(getpid(), sig);  // to the process, as a user's kill or Ctrl+C sends it
        try {
            // No deadline is given and no event is queued, so only the signal can end this wait.
            backendWaitEvent(KeyWait::idle, std::nullopt);
            ADD_FAILURE() << "no end on signal " << sig;
        } catch (const ProgramEnd& end) {
            // The status follows the shell's convention, 128 plus the signal number: SIGTERM, 15,
            // gives 143 and SIGINT, 2, gives 130.
            EXPECT_EQ(end.status, 128 + sig);
        }
        // Throwing does not clear the signal; it stays pending until the window is opened again.
        EXPECT_EQ(pendingEndSignal(), sig);
        // Closing and reopening in each round gives the next signal a clean start, and leaves a
        // window open for TearDown to close.
        backendClose();
        backendOpen();  // a new window starts with no signal pending
        EXPECT_EQ(pendingEndSignal(), 0);
    }
}
#endif

// The scale is the smaller of width / 640 and height / 350, rounded down but at least 1, and the
// space left over is halved, rounding down. For 1919 x 1050 that is the smaller of 2 and 3, so
// 1280 x 700, placed at (1919 - 1280) / 2 = 319 and (1050 - 700) / 2 = 175. In a window smaller
// than the picture the offset stays 0 and does not turn negative.
TEST(WindowGeometry, PictureRectAtTheLargestWholeScale) {
    const struct {
        int width, height, x, y, w, h;
    } cases[] = {
        {640, 350, 0, 0, 640, 350},       {1280, 700, 0, 0, 1280, 700},     {1400, 700, 60, 0, 1280, 700},
        {1280, 800, 0, 50, 1280, 700},    {1000, 1000, 180, 325, 640, 350}, {1000, 547, 180, 98, 640, 350},
        {1600, 900, 160, 100, 1280, 700}, {1920, 1080, 0, 15, 1920, 1050},  {1919, 1050, 319, 175, 1280, 700},
        {2560, 1400, 0, 0, 2560, 1400},   {600, 300, 0, 0, 640, 350},  // smaller: not scaled down, from the edge
    };
    for (const auto& c : cases) {
        PictureRect rect = pictureRect(c.width, c.height);
        EXPECT_EQ((std::vector<int>{rect.x, rect.y, rect.w, rect.h}), (std::vector<int>{c.x, c.y, c.w, c.h}))
            << c.width << " x " << c.height;
    }
}

TEST(WindowGeometry, PointsToPicturePixels) {
    int x = 0, y = 0;
    // HiDPI: two pixels a point, the picture filling 2560 x 1400 pixels.
    pointToPicture(pictureRect(2560, 1400), 2, 2, 100, 50, x, y);
    // Point 100 is pixel 200 at two pixels a point, and at the picture's scale of 4 that is column
    // 50.
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 25);
    // Room for 1.5 x: 1 x, letterboxed; the last point lies beyond the picture.
    pointToPicture(pictureRect(960, 525), 1, 1, 959, 524, x, y);
    // The picture starts at (960 - 640) / 2 = 160, so point 959 gives 799; down the window, 524 -
    // 87 = 437. Neither is clamped.
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 437);
    pointToPicture(pictureRect(960, 525), 1, 1, 160 + 639, 87 + 349, x, y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 349);
}

// Whatever size a client forces, the window is set back within 8192 pixels
// across and down, its pixels per point kept (2 on a HiDPI screen).
TEST(WindowGeometry, BoundedSize) {
    // The limit is in pixels while the size is set in points. A window of 16000 points with 32000
    // pixels has two pixels a point, so its width is cut to 8192 / 2 = 4096 points; its height of
    // 4000 points is 8000 pixels and stays.
    const struct {
        int pointW, pointH, pixelW, pixelH;
        bool changed;
        int boundW, boundH;
    } cases[] = {
        {1280, 700, 1280, 700, false, 1280, 700},       {8192, 8192, 8192, 8192, false, 8192, 8192},
        {8193, 700, 8193, 700, true, 8192, 700},        {640, 32767, 640, 32767, true, 640, 8192},
        {32767, 32767, 32767, 32767, true, 8192, 8192}, {16000, 4000, 32000, 8000, true, 4096, 4000},
        {4096, 4096, 8192, 8192, false, 4096, 4096},
    };
    for (const auto& c : cases) {
        // boundWindowSize changes these in place, so they are copies of the row's values. They are
        // compared even where nothing should change.
        int w = c.pointW, h = c.pointH;
        EXPECT_EQ(boundWindowSize(w, h, c.pixelW, c.pixelH), c.changed) << c.pointW << " x " << c.pointH;
        EXPECT_EQ(w, c.boundW) << c.pointW << " x " << c.pointH;
        EXPECT_EQ(h, c.boundH) << c.pointW << " x " << c.pointH;
    }
    EXPECT_EQ(largestWindowPoints(1280, 2560), 4096);
    // With no size known yet, the answer is the limit at one pixel a point, and no division by
    // zero.
    EXPECT_EQ(largestWindowPoints(0, 0), 8192);
}

TEST(WindowGeometry, OpeningScale) {
    // Full sizes decide, one pixel short drops a step: 1279 is less than 2 x 640 and gives 1, and
    // 1040 is less than 3 x 350 = 1050 and gives 2. A screen too small for the picture still gets
    // 1.
    const struct {
        int width, height, scale;
    } cases[] = {{1920, 1040, 2}, {1920, 1080, 3}, {1280, 700, 2}, {1279, 700, 1}, {2560, 1400, 4}, {600, 300, 1}};
    for (const auto& c : cases) EXPECT_EQ(openingScale(c.width, c.height), c.scale) << c.width << " x " << c.height;
}
