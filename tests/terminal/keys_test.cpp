// The key decoder: what terminals send, through a real ncurses, into key texts.
#include <gtest/gtest.h>

#include "console/terminal/input.h"
#include "tests/case_name.h"
#include "tests/terminal/pty_terminal.h"

namespace {

// The cast narrows the table's int literals to the byte that extendedKey takes; the codes used
// here run up to 0xA1 and so keep their value.
std::string ext(int scanCode) { return extendedKey(static_cast<uint8_t>(scanCode)); }

// One burst of terminal bytes and the key texts it must give, in order. An empty keys list means
// that the whole burst has to vanish.
struct KeyCase {
    const char* what;
    // Filled from literals, so a zero byte would end it early. Where a hex digit follows an
    // escape, the literal is split, as in "\x1b" "a": unsplit, the a would be read as part of the
    // escape.
    std::string bytes;
    std::vector<std::string> keys;
};

// What every terminal type must decode the same way.
const std::vector<KeyCase> everywhere = {
    {"letters and digits as themselves", "aQ7", {"a", "Q", "7"}},
    {"Enter, and a line feed as Enter", "\r\n", {"\r", "\r"}},
    {"Tab", "\t", {"\t"}},
    {"Backspace as Ctrl+H and as DEL", "\b\x7f", {"\b", "\b"}},
    {"control keys as their bytes", "\x02\x13", {"\x02", "\x13"}},
    {"a lone Esc", "\x1b", {"\x1b"}},
    {"Esc after a key", "x\x1b", {"x", "\x1b"}},
    {"Alt+letters in either case",
     "\x1bx\x1bQ\x1b"
     "a",
     {ext(0x2D), ext(0x10), ext(0x1E)}},
    {"Alt+digits",
     "\x1b"
     "1\x1b"
     "0",
     {ext(0x78), ext(0x81)}},
    {"Alt with a character the PC has no code for is dropped", "\x1b~", {}},
    {"Alt+[ alone", "\x1b[", {ext(0x1A)}},
    {"typed characters with a CP437 byte", "\xc3\xa9\xc3\xb1\xc2\xa3", {"\x82", "\xa4", "\x9c"}},
    {"a character without one is ignored", "\xe2\x82\xac", {}},
    {"undecodable bytes go, and only they, also when a key follows in the same burst",
     "\xffk\xc3k\xe2\x82k\x80\xbf\xc3\xa9",
     {"k", "k", "k", "\x82"}},
    {"a control picture does not type a control byte", "\xe2\x98\xba", {}},
    {"an unknown CSI sequence is swallowed whole", "\x1b[99;5X", {}},
    {"and what follows it is kept", "\x1b[99;5Xa", {"a"}},
    {"a terminal's answer is swallowed", "\x1b[?1;2c", {}},
    {"a sequence cut short is dropped, the key that cut it kept", "\x1b[12\r", {"\r"}},
    {"focus reports are no keys", "\x1b[I\x1b[O", {}},
    {"mouse reports are no keys while the mouse is off", "\x1b[<0;5;5M\x1b[<0;5;5m", {}},
    {"nor is a legacy one past column 95, and the key after it counts", "\x1b[M \xe8\x27k\x1b[M#\xb0\xffj", {"k", "j"}},
    {"Shift+Tab", "\x1b[Z", {ext(0x0F)}},
    {"Ctrl+Left and Ctrl+Right", "\x1b[1;5D\x1b[1;5C", {ext(0x73), ext(0x74)}},
    {"Ctrl+Home, Ctrl+End", "\x1b[1;5H\x1b[1;5F", {ext(0x77), ext(0x75)}},
    {"Ctrl+PgUp, Ctrl+PgDn", "\x1b[5;5~\x1b[6;5~", {ext(0x84), ext(0x76)}},
    {"Ctrl+Up, Ctrl+Down, Ctrl+Insert, Ctrl+Delete",
     "\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~",
     {ext(0x8D), ext(0x91), ext(0x92), ext(0x93)}},
    {"Alt+arrows", "\x1b[1;3A\x1b[1;3B\x1b[1;3D\x1b[1;3C", {ext(0x98), ext(0xA0), ext(0x9B), ext(0x9D)}},
    {"Alt+Home, Alt+End, Alt+PgUp, Alt+PgDn",
     "\x1b[1;3H\x1b[1;3F\x1b[5;3~\x1b[6;3~",
     {ext(0x97), ext(0x9F), ext(0x99), ext(0xA1)}},
    {"Shift+arrows as the arrows", "\x1b[1;2A\x1b[1;2D", {ext(0x48), ext(0x4B)}},
    {"Ctrl+Alt+Left has no PC code", "\x1b[1;7D", {}},
    {"Shift+F1, Shift+F10", "\x1b[1;2P\x1b[21;2~", {ext(0x54), ext(0x5D)}},
    {"Ctrl+F1, Ctrl+F10", "\x1b[1;5P\x1b[21;5~", {ext(0x5E), ext(0x67)}},
    {"Alt+F1, Alt+F4, Alt+F10", "\x1b[1;3P\x1b[1;3S\x1b[21;3~", {ext(0x68), ext(0x6B), ext(0x71)}},
    {"F5 to F12",
     "\x1b[15~\x1b[17~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {ext(0x3F), ext(0x40), ext(0x43), ext(0x44), ext(0x85), ext(0x86)}},
    {"Shift+F11, Ctrl+F12, Alt+F11", "\x1b[23;2~\x1b[24;5~\x1b[23;3~", {ext(0x87), ext(0x8A), ext(0x8B)}},
    {"Insert, Delete, PgUp, PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(0x52), ext(0x53), ext(0x49), ext(0x51)}},
    {"arrows in both cursor modes", "\x1b[A\x1bOB\x1b[C\x1bOD", {ext(0x48), ext(0x50), ext(0x4D), ext(0x4B)}},
    {"Home and End as ~ keys", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {ext(0x47), ext(0x4F), ext(0x47), ext(0x4F)}},
    {"keypad centre in its forms", "\x1bOE\x1b[E\x1bOu\x1b[G", {ext(0x4C), ext(0x4C), ext(0x4C), ext(0x4C)}},
    {"keypad Enter, and the keypad in application mode", "\x1bOM\x1bOx\x1bOw\x1bOm", {"\r", ext(0x48), ext(0x47), "-"}},
    {"Esc before a key the terminal knows is its Alt variant", "\x1b\x1b[A", {ext(0x98)}},
};

// Cases that hold for one terminal type only, run in addition to the common ones. The same bytes
// may be described again under another type.
struct TerminalCase {
    const char* term;
    std::vector<KeyCase> cases;
};

// Each terminal's own forms, from its terminfo description.
const std::vector<TerminalCase> terminals = {
    {"xterm-256color",
     {
         {"F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E)}},
         {"Home and End", "\x1bOH\x1bOF", {ext(0x47), ext(0x4F)}},
         {"Alt+O alone", "\x1bO", {ext(0x18)}},
     }},
    {"tmux-256color",
     {
         {"F1 and F10", "\x1bOP\x1b[21~", {ext(0x3B), ext(0x44)}},
         {"Home and End", "\x1b[1~\x1b[4~", {ext(0x47), ext(0x4F)}},
     }},
    {"screen-256color",
     {
         {"F1 and F10", "\x1bOP\x1b[21~", {ext(0x3B), ext(0x44)}},
         {"Home and End", "\x1b[1~\x1b[4~", {ext(0x47), ext(0x4F)}},
     }},
    {"linux",
     {
         {"F1 to F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E), ext(0x3F)}},
         {"Shift+F1 as the console numbers it", "\x1b[25~", {ext(0x54)}},
         {"Home and End", "\x1b[1~\x1b[4~", {ext(0x47), ext(0x4F)}},
     }},
};

// One case on one terminal type: each fails, and has its time limit, alone.
struct TerminalKeyCase {
    // The name given to terminalOpen, and the first part of the test's name.
    const char* term;
    KeyCase keys;
    // Googletest wants parameter names that are unique and made of letters, digits and
    // underscores, so the free text of the case goes through caseName first.
    std::string name;
};

// Crosses the common cases with each terminal type and adds that type's own, giving a flat list in
// which every entry is a test by itself.
std::vector<TerminalKeyCase> terminalKeyCases() {
    std::vector<TerminalKeyCase> all;
    for (const TerminalCase& terminal : terminals) {
        // A fresh copy for each type, so that what is appended for xterm-256color is not carried
        // over to tmux-256color.
        std::vector<KeyCase> cases = everywhere;
        cases.insert(cases.end(), terminal.cases.begin(), terminal.cases.end());
        // The type goes into the name because the text alone repeats: "Home and End" stands under
        // all four types.
        for (const KeyCase& c : cases)
            all.push_back({terminal.term, c, caseName(std::string(terminal.term) + " " + c.what)});
    }
    return all;
}

// Googletest finds this by argument lookup and prints it for a failing parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const TerminalKeyCase& c, std::ostream* out) { *out << c.term << ": " << c.keys.what; }

class TerminalKeys : public testing::TestWithParam<TerminalKeyCase> {};

TEST_P(TerminalKeys, BecomeKeyTexts) {
    // Declared before the terminal and so destroyed after it: the time limit covers opening and
    // closing as well as the reads.
    Watchdog watchdog(20);
    PtyTerminal pty(GetParam().term);
    // The expected count tells keysFor how many keys to read before it types its Ctrl+A. For
    // "\x1b[" that is one, so the wait runs out and Alt+[ comes; a Ctrl+A sent at once would join
    // the unfinished sequence. A surplus key makes the list longer, while a missing one leaves the
    // read waiting for the watchdog.
    EXPECT_EQ(pty.keysFor(GetParam().keys.bytes, GetParam().keys.keys.size()), GetParam().keys.keys);
}

INSTANTIATE_TEST_SUITE_P(KeyDecoder, TerminalKeys, testing::ValuesIn(terminalKeyCases()),
                         [](const testing::TestParamInfo<TerminalKeyCase>& info) { return info.param.name; });

// Under another character set than UTF-8 a byte from 0x80 is the code
// page's byte as it is, as file names are.
TEST(KeyDecoder, WithoutUtf8EachByteIsTheCodePagesCharacter) {
    Watchdog watchdog(20);
    PtyTerminal pty("xterm-256color", 25, 80, "C");
    // The first two bytes are the UTF-8 form that gives the single key "\x82" in the common cases;
    // here they must stay two keys, so five bytes make five keys.
    EXPECT_EQ(pty.keysFor("\xc3\xa9\x82\xff"
                          "a",
                          5),
              (std::vector<std::string>{"\xc3", "\xa9", "\x82", "\xff", "a"}));
}

// One step of the byte decoder: what it takes and what it makes, before and
// after the wait for the rest of a sequence runs out.
TEST(KeyDecoder, StepsWaitForTheRestOfASequenceBegun) {
    // No terminal is opened in this test and decodeBytes is not handed a key table, so one is set
    // by hand first.
    setKeySequences(fallbackKeySequences());
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
        // Bytes taken from the front; the rest stays for the next step. "\xe2\x82" gives 0 while
        // more may come and 1 after the wait: only the lead byte goes. "\x1b\x1b[" gives 2 after
        // the wait, leaving the [.
        size_t used, usedExpired;  // 0: waits for more
        std::string key;           // after the wait, "" for none
    } const cases[] = {
        {"a lone Esc", "\x1b", true, 0, 1, "\x1b"},
        {"Esc [", "\x1b[", true, 0, 2, ext(0x1A)},
        {"a key sequence begun", "\x1b[1;5", true, 0, 5, ""},
        {"a whole key with more after it", "\x1b[A\x1b", true, 3, 3, ext(0x48)},
        {"a legacy report begun", "\x1b[M \xe8", true, 0, 5, ""},
        {"a legacy report cut short by a control byte", "\x1b[M \x1f", true, 4, 4, ""},
        {"a UTF-8 character begun", "\xe2\x82", true, 0, 1, ""},
        {"a lead byte that something else follows", "\xc3k", true, 1, 1, ""},
        {"a whole character", "\xc3\xa9", true, 2, 2, "\x82"},
        {"a byte of the code page as it is", "\xe9", false, 1, 1, "\xe9"},
        {"Esc Esc begun: Alt+Esc once no more comes", "\x1b\x1b[", true, 0, 2, ext(0x01)},
        {"Esc before a key", "\x1b\x1b[A", true, 4, 4, ext(0x98)},
        {"an SGR report begun", "\x1b[<0;5", true, 0, 6, ""},
    };
    for (const Case& c : cases) {
        DecoderState state;
        // The third argument says whether the wait has run out. Before that only the count is
        // compared, as the key column holds the result after it.
        DecodeStep waiting = decodeBytes(state, c.bytes, false, c.utf8);
        EXPECT_EQ(waiting.used, c.used) << c.what;
        // The second call must start from the ground state too, whatever the first one left
        // behind.
        state = DecoderState{};
        DecodeStep expired = decodeBytes(state, c.bytes, true, c.utf8);
        EXPECT_EQ(expired.used, c.usedExpired) << c.what;
        EXPECT_EQ(expired.event.key, c.key) << c.what;
    }
    DecoderState ground, inString{DecoderState::controlString, true};
    // A lone Esc waits just the delay passed in, here 25 ms, since it may be the key itself. Any
    // longer beginning gets 500 ms, and so does an open control string with no bytes pending. With
    // nothing begun the answer is -1: there is no wait to run out.
    EXPECT_EQ(decodeWaitMs(ground, "\x1b", 25), 25);
    EXPECT_EQ(decodeWaitMs(ground, "\x1b[", 25), 500);
    EXPECT_EQ(decodeWaitMs(ground, "\xc3", 25), 500);
    EXPECT_EQ(decodeWaitMs(inString, "", 25), 500);
    EXPECT_EQ(decodeWaitMs(ground, "", 25), -1);
    // The table outlives the test, so it is emptied again for the tests that run after it in the
    // same process.
    setKeySequences({});
}

TEST(KeyDecoder, ReadingWithoutWaitAnswersAtOnce) {
    PtyTerminal pty("xterm-256color");
    EXPECT_EQ(readKey(KeyWait::pass), "");
}

// With the master side closed no key can come any more, and the read has to end by exception with
// the status a shell shows for that signal: 128 + 1 = 129.
TEST(KeyDecoder, AHangUpEndsAsSighupDoes) {
    Watchdog watchdog(20);
    PtyTerminal pty("xterm-256color");
    pty.hangUp();
    try {
        readKey(KeyWait::idle);
        // Reached only if readKey returns instead of throwing.
        ADD_FAILURE() << "no end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 128 + SIGHUP);
    }
}

TEST(KeyDecoder, AnEndSignalEndsTheWaitAndThenTheProgram) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        Watchdog watchdog(20);
        // A new terminal in each round, because the signal of the round before has ended the last
        // one's use.
        PtyTerminal pty("xterm-256color");
        // Raised only once the terminal is open: under the default action each of these signals
        // would end the test program here.
        raise(sig);  // its flag waits for the wait
        try {
            readKey(KeyWait::entry);
            ADD_FAILURE() << "no end on signal " << sig;
        } catch (const ProgramEnd& end) {
            // SIGTERM is 15 and gives 143, SIGINT is 2 and gives 130.
            EXPECT_EQ(end.status, 128 + sig);
        }
    }
}

TEST(KeyDecoder, AnUnknownTerminalTypeIsNamed) {
    // The pair is opened by hand since PtyTerminal calls terminalOpen in its constructor: an
    // exception there would skip its destructor and leave both descriptors open.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    try {
        // The Esc at the end of the name must come out as ? in the message, so that an odd TERM
        // value cannot send control bytes to the screen that shows it.
        terminalOpen("no-such-terminal\x1b", slave, slave);
        ADD_FAILURE() << "opened";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.message, "TERM=no-such-terminal?: unknown terminal type");
    }
    try {
        // A known type this time, refused for what it lacks, so the message differs. The same
        // slave serves again after the first refusal.
        terminalOpen("dumb", slave, slave);
        ADD_FAILURE() << "opened";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.message, "TERM=dumb: this terminal cannot show a full screen");
    }
    // Nothing owns these two descriptors, so they are closed here, before the next terminal opens
    // its own pair.
    close(slave);
    close(master);
    PtyTerminal pty("xterm-256color");  // the terminal after them opens as usual
    EXPECT_EQ(readKey(KeyWait::pass), "");
}

}  // namespace
