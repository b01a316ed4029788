// The window back end opened on SDL's offscreen video driver, and SDL events
// to push into it.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/backend.h"
#include "console/display.h"
#include "console/mouse_driver.h"
#include "console/window/window.h"

// Opens a real window on SDL's offscreen driver for each test and builds the events that tests
// push into it. SetUp chooses the drivers through the environment, resets the shared display and
// mouse models, then opens the back end; TearDown closes it. The event helpers only fill in
// structs, and nothing reaches the back end until push queues them.
inline void setVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

class WindowTest : public ::testing::Test {
   protected:
    const char* renderDriver = "software";  // "": the window's own surface
    void SetUp() override {
        // No test depends on a display, whatever the caller's DISPLAY.
        setVariable("SDL_VIDEODRIVER", "offscreen");
        // Has to come before backendOpen, as SDL looks at the variable when it creates the
        // renderer.
        setVariable("SDL_RENDER_DRIVER", renderDriver);
        resetDisplayModel();
        resetMouseDriver();
        setDocumentName("");
        backendOpen();
        ASSERT_NE(windowHandle(), nullptr);
    }
    void TearDown() override {
        // A hook may hold references to a test's locals, so it must not outlive the test.
        windowOnWait(nullptr);
        backendClose();
    }
};

// Both ways to the screen: a renderer that the user names (SDL's software
// one), and the window's own surface, the program's choice.
class PresenterTest : public WindowTest, public ::testing::WithParamInterface<const char*> {
   protected:
    void SetUp() override {
        // Set before the base SetUp, which reads it.
        renderDriver = GetParam();
        WindowTest::SetUp();
    }
};
#define MSNEDIT_BOTH_PRESENTERS(suite)                                             \
    INSTANTIATE_TEST_SUITE_P(Presenters, suite, ::testing::Values("software", ""), \
                             [](const auto& info) { return *info.param ? "Renderer" : "Surface"; })

inline SDL_Event keyDown(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

inline SDL_Event textInput(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Longer text is cut; the zeroed struct keeps the last byte as the terminator.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

inline SDL_Event mouseButton(bool down, int button, int x, int y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = static_cast<Uint8>(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The state is a mask of the buttons held, such as SDL_BUTTON_LMASK, not a button number.
inline SDL_Event mouseMotion(int x, int y, Uint32 state = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = state;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

inline SDL_Event windowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

// A failed assertion leaves only this function, and the calling test runs on.
inline void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
