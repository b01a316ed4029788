// The program's entry: options, the command tail, and the one way out.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/process.h"
#include "core/check.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "core/options.h"

namespace {

#if defined(MSNEDIT_WINDOW_PROGRAM) && defined(_WIN32)
constexpr Program thisProgram = Program::windowsWindow;
#elif defined(MSNEDIT_WINDOW_PROGRAM)
constexpr Program thisProgram = Program::window;
#else
constexpr Program thisProgram = Program::terminal;
#endif

// --help and --version must not claim success when their text was lost (a
// closed or full standard output).
int finishOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: write error on standard output\n", programName);
        return 1;
    }
    return status;
}

int printAndExit(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return finishOutput(0);
}

int usageError(const Options& options) {
    const char* name = programFileName(thisProgram);
    if (options.misuse.empty())
        std::fprintf(stderr, "%s: unrecognized option '%s'\n", name, terminalSafe(options.badOption).c_str());
    else
        std::fprintf(stderr, "%s: %s\n", name, options.misuse.c_str());
    std::fprintf(stderr, "%sTry '%s --help' for more information.\n", usageText(thisProgram).c_str(), name);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    processUseParentConsole();
    Options options = parseOptions(argc, argv);
    switch (options.action) {
    case OptionAction::help: return printAndExit(helpText(thisProgram));
    case OptionAction::version: return printAndExit(std::string(programName) + " " + programVersion + "\n");
    case OptionAction::usageError: return usageError(options);
    case OptionAction::run: break;
    }
#ifdef MSNEDIT_WINDOW_PROGRAM
    // The check prints lines for a terminal or a CI log, which a program of
    // the desktop has not got.
    if (options.check) {
        options.misuse = "--check is an option of msnedit, the terminal program: run msnedit --check";
        return usageError(options);
    }
#else
    if (options.check) return finishOutput(checkMissions(options.missionWords, options.strict, stdout));
    if (options.window) return startWindowProgram(argv);
#endif

    // The mission's folder is the system's, as the system spells it. The
    // window works in it, as opened from a file manager; the terminal works
    // where it was started.
#ifdef MSNEDIT_WINDOW_PROGRAM
    options.missionWords = enterMissionFolder(options.missionWords, true);
    if (options.missionWords.empty()) leaveFolderWithoutMissions();
    editor.followFolders = true;
#else
    options.missionWords = enterMissionFolder(options.missionWords, false);
#endif
    std::vector<char*> words{argv[0]};
    for (std::string& word : options.missionWords) words.push_back(word.data());
    // The display gone in its library's exit: the hang-up's recovery file.
    setInvoluntaryEndWork([] { std::fputs(finishEditor(129).c_str(), stderr); });
    setCommandLine(static_cast<int>(words.size()), words.data(), 1);
    int status = 0;
    try {
        startEditor();
    } catch (const ProgramEnd& end) {
        // The recovery file while the end signals still only set a flag: a
        // closed terminal's session sends a second hang-up, which would end
        // the program by its default once the terminal is given back.
        setInvoluntaryEndWork(nullptr);
        std::string lines = finishEditor(end.status);
        backendClose();
        if (!end.message.empty()) std::fprintf(stderr, "%s: %s\n", programName, terminalSafe(end.message).c_str());
        std::fputs(lines.c_str(), stderr);
        status = end.status;
    } catch (const std::bad_alloc&) {
        // Past every report on the screen (the report itself ran out): the
        // message still reaches the user once the terminal is back.
        backendClose();
        std::fprintf(stderr, "%s: %s\n", programName, outOfMemory);
        status = 1;
    }
    backendClose();
    // Last, where it stays in sight: what the user must not miss.
    const std::string& note = editor.copyNotes;
    for (size_t start = 0, end; start < note.size(); start = end + 1) {
        end = std::min(note.find('\n', start), note.size());
        std::fprintf(stderr, "%s: %s\n", programName, terminalText(note.substr(start, end - start)).c_str());
    }
    return status;
}
