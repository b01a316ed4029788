/*
 * Checks command-line parsing, help texts and terminal-safe output, mostly through tables of
 * inputs and expected results. The parsing tests send their word lists through one local helper
 * that builds an argv, then compare fields of the returned Options. The help tests examine the
 * text for each Program value, and another compares the bytes that go into terminalSafe with those
 * that come out. One test carries parsed words on into the editor and reads the result from the
 * global editor state and the screen, so it resets the editor before each run.
 */
#include "core/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editor_state.h"
#include "tests/harness.h"

namespace {

// Takes the words by value because parseOptions wants writable char pointers: they point into this
// copy, which lives until the call returns. An Options that kept such pointers instead of its own
// strings would dangle afterwards.
Options parse(std::vector<std::string> words) {
    // The program name must go in before any pointer is taken, since the insertion moves the
    // strings. {"demo"} becomes msnedit, demo with a count of 2.
    words.insert(words.begin(), "msnedit");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // Unlike main's argv, this array has no null pointer after the last word, so the parser has to
    // stop by the count.
    return parseOptions(static_cast<int>(argv.size()), argv.data());
}

using Words = std::vector<std::string>;

}  // namespace

TEST(Options, Table) {
    struct Case {
        Words args;
        OptionAction action;
        // Words are expected even where an option decides the action: "--bogus -- x" is a usage
        // error that still yields "x", so parsing goes on past the deciding option.
        Words missionWords;
        // The offending word exactly as typed, with any "=x" part and its letter case; empty in
        // the rows without a usage error.
        std::string badOption;
    };
    const Case cases[] = {
        {{}, OptionAction::run, {}, ""},
        {{"demo"}, OptionAction::run, {"demo"}, ""},
        {{"my", "mission"}, OptionAction::run, {"my", "mission"}, ""},
        {{"--help"}, OptionAction::help, {}, ""},
        {{"--version"}, OptionAction::version, {}, ""},
        // Options stand anywhere before "--", as GNU tools permute them.
        {{"demo", "--help"}, OptionAction::help, {"demo"}, ""},
        {{"--bogus"}, OptionAction::usageError, {}, "--bogus"},
        {{"demo", "--Help"}, OptionAction::usageError, {"demo"}, "--Help"},
        {{"--help=x"}, OptionAction::usageError, {}, "--help=x"},
        // The first option decides, as getopt reads them in order.
        {{"--help", "--bogus"}, OptionAction::help, {}, ""},
        {{"--bogus", "--help"}, OptionAction::usageError, {}, "--bogus"},
        {{"--version", "--help"}, OptionAction::version, {}, ""},
        // "--" ends the options; only the first one is swallowed.
        {{"--"}, OptionAction::run, {}, ""},
        {{"--", "--help"}, OptionAction::run, {"--help"}, ""},
        {{"--", "--"}, OptionAction::run, {"--"}, ""},
        {{"--", "-odd", "--x"}, OptionAction::run, {"-odd", "--x"}, ""},
        {{"a", "--", "b"}, OptionAction::run, {"a", "b"}, ""},
        {{"--bogus", "--", "x"}, OptionAction::usageError, {"x"}, "--bogus"},
        // A single dash is a name: DOS had no such options.
        {{"-x"}, OptionAction::run, {"-x"}, ""},
        {{"-"}, OptionAction::run, {"-"}, ""},
        {{"-h"}, OptionAction::run, {"-h"}, ""},
        {{""}, OptionAction::run, {""}, ""},
    };
    for (const Case& c : cases) {
        std::string label;
        // Brackets keep word boundaries visible in a failure: "my", "mission" prints as
        // [my][mission], and one empty word prints as [] where no words print nothing.
        for (const auto& a : c.args) label += "[" + a + "]";
        Options options = parse(c.args);
        EXPECT_EQ(options.action, c.action) << label;
        EXPECT_EQ(options.missionWords, c.missionWords) << label;
        EXPECT_EQ(options.badOption, c.badOption) << label;
    }
}

TEST(Options, WindowWherever) {
    const std::pair<Words, Words> asks[] = {
        {{"--window"}, {}}, {{"--window", "demo"}, {"demo"}}, {{"demo", "--window"}, {"demo"}}};
    for (const auto& [args, words] : asks) {
        Options options = parse(args);
        EXPECT_EQ(options.action, OptionAction::run);
        EXPECT_TRUE(options.window);
        EXPECT_EQ(options.missionWords, words);
    }
    // After "--" it is a name; before an unknown option it still ends in the usage error.
    EXPECT_FALSE(parse({"--", "--window"}).window);
    EXPECT_EQ(parse({"--", "--window"}).missionWords, Words{"--window"});
    // Unlike --help, --window does not settle the action, so an option that follows it still can.
    EXPECT_EQ(parse({"--window", "--bogus"}).action, OptionAction::usageError);
    EXPECT_EQ(parse({"--window", "--help"}).action, OptionAction::help);
    EXPECT_NE(helpText(Program::terminal).find("--window"), std::string::npos);
}

TEST(Options, HelpFitsAnEightyColumnTerminal) {
    for (Program program : {Program::terminal, Program::window, Program::windowsWindow}) {
        std::string text = helpText(program);
        SCOPED_TRACE(text);
        // Must stop the test here, because back() on an empty string is undefined.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        size_t start = 0;
        // Measures each line in bytes without its newline; 79 leaves the last of 80 columns free.
        // Text after the final newline would go unmeasured, which is why the text must end in one.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        // rfind from position 0 can match only at the start, so a result of 0 means that the text
        // begins with the usage line.
        EXPECT_EQ(text.rfind(usageText(program), 0), 0u) << "help begins with the usage line";
    }
}

// Each program's help is its own: its name, its way of editing, its manual.
TEST(Options, EachProgramHasItsOwnHelp) {
    struct Row {
        Program program;
        // The space and bracket after the name matter: "Usage: msnedit [" cannot match the help of
        // msnedit-window. The newline in "man msnedit\n" does the same for the manual's name.
        const char* usage;
        std::vector<const char*> says, saysNot;
    };
    const Row rows[] = {
        {Program::terminal, "Usage: msnedit [", {"in the terminal", "--window", "man msnedit\n"}, {}},
        {Program::window, "Usage: msnedit-window [", {"in a window", "man msnedit-window\n"}, {"terminal", "--window"}},
        {Program::windowsWindow,
         "Usage: msnedit-window [",
         {"in a window", "README.md"},
         {"terminal", "--window", "man "}},
    };
    for (const Row& row : rows) {
        std::string text = helpText(row.program);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind(row.usage, 0), 0u);
        for (const char* part : row.says) EXPECT_NE(text.find(part), std::string::npos) << part;
        for (const char* part : row.saysNot) EXPECT_EQ(text.find(part), std::string::npos) << part;
    }
}

TEST(Options, TerminalSafe) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.msn", "plain name.msn"},
        {"", ""},
        {"a\x1b[2Jb", "a?[2Jb"},
        {"tab\there\nline\r", "tab?here?line?"},
        {std::string("nul\0x", 5), "nul?x"},
        {"del\x7f", "del?"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},                // UTF-8 stays
        {"\xe2\x95\x94\xe2\x95\x90", "\xe2\x95\x94\xe2\x95\x90"},  // box drawing
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"c1\x9b"
         "2J",
         "c1?2J"},  // 8-bit CSI
        {"c1\xc2\x9b"
         "2J",
         "c1??2J"},                        // CSI as UTF-8
        {"\xc2\xa0", "\xc2\xa0"},          // first non-control above C1
        {"cp437 \x82t\x82", "cp437 ?t?"},  // not UTF-8
        {"cut\xe2\x95", "cut??"},          // truncated at the end
        {"\xc0\xaf", "??"},                // overlong lead
        {"\xf8\x88\x80\x80", "????"},
        {"\xed\xa0\x80", "???"},                   // a surrogate
        {"\xe0\x80\xaf", "???"},                   // overlong in three bytes
        {"\xf4\x90\x80\x80", "????"},              // past U+10FFFF
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},  // U+10FFFF itself
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(terminalSafe(in), out) << in;
}

// The words after "--" reach the editor as its command tail, so a mission
// whose name begins with dashes is opened like any other.
TEST(Options, DashedMissionNameReachesTheEditor) {
    ScratchDir dir;
    // The expected base is in upper case, with the words joined by a space and the "--" gone:
    // "-x", "--", "y" gives "-X Y".
    const std::pair<Words, std::string> cases[] = {
        {{"--", "-odd"}, "-ODD"},
        {{"--", "--help"}, "--HELP"},
        {{"-x", "--", "y"}, "-X Y"},
    };
    for (const auto& [args, base] : cases) {
        Options options = parse(args);
        ASSERT_EQ(options.action, OptionAction::run);
        std::string tail;
        for (const auto& w : options.missionWords) tail += (tail.empty() ? "" : " ") + w;
        // The editor is global, so without the reset a row could pass or fail on what the previous
        // one left.
        resetEditor();
        runEditor(tail);
        EXPECT_EQ(editor.missionFileBase, base);
        EXPECT_NE(screenRow(2).find("File:  " + base), std::string::npos) << screenRow(2);
    }
}

// --check takes files, anywhere before "--" as every option; it opens no
// window, and --strict means nothing without it.
TEST(Options, CheckTakesFiles) {
    struct Case {
        Words args;
        OptionAction action;
        Words files;
        // Recorded even when the action is a usage error, as the row with --strict but no --check
        // shows.
        bool strict;
    };
    const Case cases[] = {
        {{"--check", "a.msn", "pack"}, OptionAction::run, {"a.msn", "pack"}, false},
        {{"a.msn", "--check", "--strict"}, OptionAction::run, {"a.msn"}, true},
        {{"--check", "--", "--odd.msn"}, OptionAction::run, {"--odd.msn"}, false},
        {{"--check"}, OptionAction::usageError, {}, false},
        {{"--check", "--window", "a"}, OptionAction::usageError, {"a"}, false},
        {{"--strict", "a"}, OptionAction::usageError, {"a"}, true},
        {{"--check", "--help"}, OptionAction::help, {}, false},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += "[" + a + "]";
        Options options = parse(c.args);
        EXPECT_EQ(options.action, c.action) << label;
        EXPECT_EQ(options.missionWords, c.files) << label;
        EXPECT_EQ(options.strict, c.strict) << label;
        // Compares two truth values, so it fails both for a usage error without an explanation and
        // for an explanation without a usage error.
        EXPECT_EQ(options.action == OptionAction::usageError, !options.misuse.empty()) << label;
    }
    EXPECT_NE(helpText(Program::terminal).find("--check"), std::string::npos);
    EXPECT_NE(helpText(Program::terminal).find("--strict"), std::string::npos);
}
