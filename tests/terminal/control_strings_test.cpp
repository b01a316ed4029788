// What a terminal sends that is not a key: control strings and sequences of
// any length are swallowed whole, through a real ncurses, and the key after
// them is the only one that comes; a sequence whose rest comes late is still
// read whole, and Esc typed alone stays the Esc key.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "console/terminal/input.h"
#include "tests/terminal/pty_terminal.h"

namespace {

std::string ext(int scanCode) { return extendedKey(static_cast<uint8_t>(scanCode)); }

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// More than the terminal takes at once: what does not fit waits until the
// program has read what came before, which must be no key.
void typeWhileReading(const PtyTerminal& pty, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        ssize_t n = write(pty.master(), bytes.data() + at, bytes.size() - at);
        if (n > 0) at += static_cast<size_t>(n);
        EXPECT_EQ(readKey(KeyWait::pass), "");
    }
}

struct SwallowCase {
    const char* name;
    std::string bytes;
};

std::ostream& operator<<(std::ostream& out, const SwallowCase& c) { return out << c.name; }

// Each followed by t, the key that changes the mission's type: only it comes.
const SwallowCase swallowCases[] = {
    {"OscClipboardReplyEndedBySt", "\x1b]52;c;QkA=\x1b\\"},
    {"OscEndedByBel", "\x1b]0;Quit\x07"},
    {"OscWithARawC1StInsideUtf8", "\x1b]0;\xc3\x9cQ\x9cq\x07"},
    {"DcsEndedBySt", "\x1bP1$r0;Qm\x1b\\"},
    {"DcsNotEndedByBel", "\x1bPq\x07Q\x07q\x1b\\"},
    {"ApcEndedBySt", "\x1b_Gi=1;Q\x1b\\"},
    {"PmEndedBySt", "\x1b^Q privacy\x1b\\"},
    {"SosEndedBySt", "\x1bXQ start\x1b\\"},
    {"StringEndedByCan", "\x1b]52;c;Q\x18"},
    {"StringCutShortByTheNextSequence", "\x1b]52;c;QkA=\x1b[99X"},
    {"StringOfManyReads", "\x1b]52;c;" + repeated("QkFRQQ==", 2048) + "\x07"},
    {"CsiWithHundredsOfParameters", "\x1b[" + repeated("1;", 300) + "5m"},
    {"CsiWithAnOverlongParameter", "\x1b[" + std::string(200, '7') + "q"},
    {"SgrReportWithAnOverlongColumn", "\x1b[<0;" + std::string(70, '9') + ";10M"},
    {"SgrReportWithAnOverlongButton", "\x1b[<" + std::string(70, '1') + ";5;5m"},
    {"Ss3WithAnOverlongParameter", "\x1bO" + std::string(100, '1') + "Q"},
};

class Swallowed : public testing::TestWithParam<SwallowCase> {};

TEST_P(Swallowed, OnlyTheKeyAfterItComes) {
    Watchdog watchdog(30);
    PtyTerminal pty("xterm-256color");
    mouseReset();  // reports decoded as the editor has them
    typeWhileReading(pty, GetParam().bytes);
    EXPECT_EQ(pty.keysFor("t", 1), std::vector<std::string>{"t"});
}

INSTANTIATE_TEST_SUITE_P(ControlStrings, Swallowed, testing::ValuesIn(swallowCases),
                         [](const testing::TestParamInfo<SwallowCase>& info) { return info.param.name; });

// A string that never ends is dropped once no more of it comes: the key
// typed after the wait counts, and nothing of the string does, however long.
TEST(ControlStrings, AStringThatNeverEndsIsDroppedAfterTheWait) {
    for (size_t length : {size_t{8}, size_t{100 * 1024}}) {
        Watchdog watchdog(30);
        PtyTerminal pty("xterm-256color");
        typeWhileReading(pty, "\x1b]52;c;" + std::string(length, 'Q'));
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(sequenceWaitMs + 200);
        while (std::chrono::steady_clock::now() < until) {
            EXPECT_EQ(readKey(KeyWait::pass), "") << length;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(pty.keysFor("t", 1), std::vector<std::string>{"t"}) << length;
    }
}

struct SplitCase {
    const char* name;
    std::string first, second;  // the second comes a while after the first
    int gapMs;
    std::vector<std::string> keys;
};

std::ostream& operator<<(std::ostream& out, const SplitCase& c) { return out << c.name; }

// Gaps longer than a local terminal ever leaves, shorter than the wait for
// a sequence's rest; and Esc with a key after it, longer than the Esc delay.
const SplitCase splitCases[] = {
    {"F2AsSs3ThenItsLetter", "\x1bO", "Q", 100, {ext(0x3C)}},
    {"F5AsCsiThenItsRest", "\x1b[1", "5~", 100, {ext(0x3F)}},
    {"ACharacterInTwoReads", "\xc3", "\xa9", 100, {"\x82"}},
    {"AnSgrReportInTwoReads", "\x1b[<0;5", ";10M", 100, {}},
    {"AnOscInTwoReads", "\x1b]52;c;Qk", "A=\x07", 100, {}},
    {"AnOscWhoseStComesLate", "\x1b]52;c;QkA=\x1b", "\\", 100, {}},
    {"EscThenEnterStayTwoKeys", "\x1b", "\r", 150, {"\x1b", "\r"}},
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, IsReadAsTheTerminalSentIt) {
    const SplitCase& c = GetParam();
    Watchdog watchdog(30);
    PtyTerminal pty("xterm-256color");
    mouseReset();  // reports decoded as the editor has them
    pty.type(c.first);
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
        pty.type(c.second);
    });
    std::vector<std::string> keys;
    while (keys.size() < c.keys.size()) keys.push_back(readKey(KeyWait::entry));
    later.join();
    for (const std::string& key : pty.keysFor("", 0)) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(ControlStrings, Split, testing::ValuesIn(splitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

}  // namespace
