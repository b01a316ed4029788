// The command line as GNU tools read it: a few long options, "--" to end
// them, and every other word part of the mission's name.
#pragma once

#include <string>
#include <vector>

enum class OptionAction {
    run,         // start the editor on missionWords
    help,        // print helpText() and exit 0
    version,     // print the version and exit 0
    usageError,  // print usageText() to stderr and exit 2
};

struct Options {
    OptionAction action = OptionAction::run;
    std::vector<std::string> missionWords;  // the words of the command tail, in order
    std::string badOption;                  // the unknown option, for the usage error
    std::string misuse;                     // else what is wrong with the options, for the usage error
    bool window = false;                    // --window: the editor in a desktop window
    bool check = false;                     // --check: missionWords are files to check, no editor
    bool strict = false;                    // --strict: with --check, warnings count as errors
};

// Words before "--" that begin with "--" are options, wherever they stand; the
// first of them decides (--help, --version, or an unknown one: a usage error),
// as getopt reads them in order. A word with a single dash ("-x", "-") is part
// of the name: DOS knew no such options. --check takes one FILE or more and
// no --window; --strict goes only with --check.
Options parseOptions(int argc, char** argv);

// The programs that read these options: the terminal's msnedit (which
// starts the window with --window), and the window's msnedit-window, built
// for Linux and for Windows. Each has a help of its own.
enum class Program { terminal, window, windowsWindow };
inline constexpr const char* programFileName(Program program) {
    return program == Program::terminal ? "msnedit" : "msnedit-window";
}

std::string helpText(Program program);

// --window from the terminal program: runs msnedit-window from this
// program's own directory, with the same arguments. Returns only when it
// cannot, with the exit status (127: not installed, 126: cannot be run)
// after saying why, or which package brings it.
int startWindowProgram(char** argv);
std::string usageText(Program program);

// Text from the command line or a file name, made safe for a terminal: every
// control byte (C0, DEL, C1 as a byte or as UTF-8) and every byte outside the
// shape of a UTF-8 character becomes "?".
std::string terminalSafe(const std::string& text);
// The editor's text (code page 437) for such a line: each byte as the glyph
// the screen shows for it, none of them a control code.
std::string terminalText(const std::string& text);
