// The command-line options and the texts that --help and a usage error print.
#include "core/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"
#include "console/process.h"
#include "console/utf8.h"
#include "core/core.h"

// Turns the argument words into an Options value, builds the usage and help texts for each
// Program, hands over to the window program, and readies text for terminal output. Parsing prints
// nothing: the outcome goes into action, and a usage error carries either badOption or misuse for
// the caller to report. helpText starts with what usageText returns, so a changed synopsis shows
// in both. The two converters at the end expect different input, code page 437 for terminalText
// and UTF-8 for terminalSafe, and are not interchangeable.
Options parseOptions(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (optionsEnded || std::strncmp(word, "--", 2) != 0) {
            options.missionWords.emplace_back(word);
        } else if (std::strcmp(word, "--") == 0) {
            // Only the first "--" is dropped. After it each word is kept as it stands, so "--
            // --check --" gives the mission words "--check" and "--".
            optionsEnded = true;
        } else if (options.action != OptionAction::run) {
            // An earlier --help or --version already decided; later words cannot
            // turn a request for help into an error.
        } else if (std::strcmp(word, "--help") == 0) {
            options.action = OptionAction::help;
        } else if (std::strcmp(word, "--version") == 0) {
            options.action = OptionAction::version;
        } else if (std::strcmp(word, "--window") == 0) {
            options.window = true;
        } else if (std::strcmp(word, "--check") == 0) {
            options.check = true;
        } else if (std::strcmp(word, "--strict") == 0) {
            options.strict = true;
        } else {
            options.action = OptionAction::usageError;
            // Options match whole and in exact case, so "--Help" or "--check=x" lands here. The
            // first unknown word is the one reported, since action is no longer run for later
            // ones.
            options.badOption = word;
        }
    }
    // Combinations are judged only when nothing has decided yet: "--strict --help" still gives
    // help, and an unknown option leaves misuse empty, which is how the caller tells the two
    // errors apart.
    if (options.action != OptionAction::run) return options;
    if (options.strict && !options.check)
        options.misuse = "--strict goes only with --check";
    else if (options.check && options.window)
        options.misuse = "--check opens no window: it does not go with --window";
    else if (options.check && options.missionWords.empty())
        options.misuse = "--check needs at least one FILE";
    // One message at most is kept, by the order of the tests above: "--check --window" without a
    // file is told about the window, not the missing FILE.
    if (!options.misuse.empty()) options.action = OptionAction::usageError;
    return options;
}

std::string usageText(Program program) {
    // The text ends in a newline in both forms, as callers append their next line directly.
    return std::string("Usage: ") + programFileName(program) +
           (program == Program::terminal
                ? std::string(" [--help] [--version] [--window] [--] [MISSION]\n") +
                      "   or: " + programFileName(program) + " --check [--strict] [--] FILE...\n"
                : " [--help] [--version] [--] [MISSION]\n");
}

std::string helpText(Program program) {
    std::string text = usageText(program);
    if (program == Program::terminal)
        text +=
            "Edit a mission file (MISSION.msn) full-screen in the terminal, or in a\n"
            "desktop window: pick level names (.rdl) from the catalogue and place them\n"
            "into the mission's lists.\n"
            "\n"
            "  --help       print this help and exit\n"
            "  --version    print the version and exit\n"
            "  --window     edit in a desktop window (the program msnedit-window)\n"
            "  --check      check mission files (FILE, or every .msn of a folder) without\n"
            "               editing: one line per fault, FILE:LINE: error|warning: ...;\n"
            "               exit status 1 when an error was found\n"
            "  --strict     with --check: warnings count as errors too\n"
            "  --           end the options; a MISSION beginning with \"-\" may follow\n";
    else
        text +=
            "Edit a mission file (MISSION.msn) in a window: pick level names (.rdl) from\n"
            "the catalogue and place them into the mission's lists. Given a mission's\n"
            "whole path, as a file manager gives it, the editor works in its folder.\n"
            "\n"
            "  --help       print this help and exit\n"
            "  --version    print the version and exit\n"
            "  --           end the options; a MISSION beginning with \"-\" may follow\n";
    text +=
        "\n"
        "Keys: arrows or 1-9 move, Tab and Shift+Tab change pane, Home End PgUp PgDn\n"
        "page; Enter or Space place a level, Insert opens a slot, Delete removes one;\n"
        "T type, F file name, N title, F1 load, F2 save, F3 save as, C redraw, Q quit.\n"
        "Mouse: the left button places, the right removes, the boxes act as their keys.\n"
        "\n";
    switch (program) {
    case Program::terminal: return text + "Without MISSION the mission is called None. Full manual: man msnedit\n";
    case Program::window: return text + "Without MISSION the mission is called None. Full manual: man msnedit-window\n";
    case Program::windowsWindow:
        return text +
               "Without MISSION the mission is called None. Full manual: README.md beside\n"
               "msnedit-window.exe\n";
    }
    // Reached only by a value outside the three enumerators, as each case above returns.
    return text;
}

int startWindowProgram(char** argv) {
    int status = startProgramBeside("msnedit-window", argv);
    // errno must still be the one left by the failed start, so no other call may come between the
    // two.
    if (errno == ENOENT)
        std::fprintf(stderr,
                     "%s: --window needs the program msnedit-window beside this one, which is not installed: "
                     "install the package msnedit-window\n",
                     programName);
    else
        std::fprintf(stderr, "%s: cannot start msnedit-window: %s\n", programName, std::strerror(errno));
    return status;
}

std::string terminalText(const std::string& text) {
    std::string shown;
    // The cast keeps bytes from 0x80 up positive where char is signed. One byte may become
    // several: 0x82 is é, two bytes in UTF-8.
    for (char byte : text) appendUtf8(shown, cp437ToUnicode(static_cast<uint8_t>(byte)));
    return shown;
}

std::string terminalSafe(const std::string& text) {
    std::string safe;
    for (size_t i = 0; i < text.size();) {
        // Decoding moves a copy of the position, so a rejected sequence can be stepped over from
        // its first byte.
        size_t at = i;
        char32_t ch = 0;
        bool wellFormed = nextUtf8(text, at, ch);
        bool control = ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
        if (!wellFormed || control) {
            safe += '?';
            ++i;
        } else {
            safe.append(text, i, at - i);
            i = at;
        }
    }
    return safe;
}
