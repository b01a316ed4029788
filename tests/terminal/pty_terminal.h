// The terminal back end on a pseudo-terminal of a chosen type: tests write
// what a terminal would send and read what the back end made of it, through
// a real ncurses.
#pragma once

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/display.h"
#include "console/mouse_driver.h"
#include "console/terminal/terminal.h"

class PtyTerminal {
   public:
    // A terminal of this type and size, in this locale; NO_COLOR as given.
    explicit PtyTerminal(const char* term, int rows = 25, int cols = 80, const char* locale = "C.UTF-8",
                         const char* noColour = nullptr) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
        fcntl(master_, F_SETFL, O_NONBLOCK);
        setenv("LC_ALL", locale, 1);
        if (noColour)
            setenv("NO_COLOR", noColour, 1);
        else
            unsetenv("NO_COLOR");
        unsetenv("ESCDELAY");
        resetDisplayModel();
        resetMouseDriver();
        terminalOpen(term, slave_, slave_);
        drain();
    }
    ~PtyTerminal() {
        backendClose();
        close(slave_);
        close(master_);
        unsetenv("LC_ALL");
        unsetenv("NO_COLOR");
    }
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // As the user's terminal would send it.
    void type(const std::string& bytes) const {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    }
    // What the back end has written since the last call.
    std::string drain() const {
        std::string out;
        char buffer[4096];
        for (;;) {
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }
    // The terminal side goes away, as when its window is closed.
    void hangUp() {
        close(master_);
        master_ = -1;
    }
    int master() const { return master_; }

    // Key texts for these bytes: as many keys as expected are read first
    // (the last may need its Esc delay), then a Ctrl+A shows that nothing
    // else was left over.
    std::vector<std::string> keysFor(const std::string& bytes, size_t expected) const {
        std::vector<std::string> keys;
        type(bytes);
        while (keys.size() < expected) {
            std::string key = readKey(KeyWait::entry);
            keys.push_back(key);
            drain();
        }
        type("\x01");
        for (;;) {
            std::string key = readKey(KeyWait::entry);
            drain();
            if (key == "\x01") break;
            keys.push_back(key);
        }
        return keys;
    }

   private:
    int master_ = -1;
    int slave_ = -1;
};

// Turns a hang in a read that never comes into a failure that names the
// test case, after its own time limit. The program ends there (a read in
// ncurses cannot be cut short safely), but CTest runs each case alone, so
// only the case that hangs fails. Disarmed when it goes out of scope.
class Watchdog {
   public:
    explicit Watchdog(unsigned seconds) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        int n = std::snprintf(text(), textSize, "terminal test %s.%s: no key arrived within %u s\n",
                              test ? test->test_suite_name() : "?", test ? test->name() : "?", seconds);
        length() = n < 0 ? 0 : std::min(static_cast<size_t>(n), textSize - 1);
        std::signal(SIGALRM, [](int) {
            ssize_t ignored = write(2, text(), length());
            (void)ignored;
            _exit(1);
        });
        alarm(seconds);
    }
    ~Watchdog() { alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

   private:
    static constexpr size_t textSize = 512;
    static char* text() {
        static char message[textSize];
        return message;
    }
    static size_t& length() {
        static size_t n = 0;
        return n;
    }
};
