// The command tail, the display's opening and its repair, and the two ways
// the program ends on its own.
#include "console/backend.h"
#include "console/display.h"
#include "console/process.h"

namespace {
std::string tail;
}

void setCommandLine(int argc, char** argv, int first) {
    tail.clear();
    for (int i = first; i < argc; ++i) {
        if (i > first) tail += ' ';
        tail += argv[i];
    }
}

std::string commandTail() {
    std::string text = tail.substr(std::min(tail.size(), tail.find_first_not_of(' ')));
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return text;
}

void openDisplay() {
    resetDisplayModel();
    backendOpen();
}

void repaintDisplay() { backendRepaintAll(); }

void endProgram(int status) { throw ProgramEnd{status, ""}; }

namespace {
void (*involuntaryEndWork)() = nullptr;
}

void setInvoluntaryEndWork(void (*work)()) { involuntaryEndWork = work; }

void runInvoluntaryEndWork(bool mayBeCalledOff) {
    void (*work)() = involuntaryEndWork;
    if (!mayBeCalledOff) involuntaryEndWork = nullptr;
    if (work) work();
}

namespace {

// The message where it cannot be mistaken for part of the editor's screen,
// the prompt below it, and one key.
void showAndWait(const std::string& message, const char* prompt) {
    clearScreen();
    writeLine(message);
    writeText(prompt);
    while (readKey(KeyWait::entry).empty()) {
    }
}

}  // namespace

void reportFailure(const std::string& message) {
    try {
        showAndWait(message, "Hit any key to return to system");
    } catch (const ProgramEnd& end) {
        // A signal or hang-up while the report waits ends with its own
        // status; the message still goes to standard error.
        throw ProgramEnd{end.status, message};
    }
    throw ProgramEnd{1, message};
}

void showFailure(const std::string& message) { showAndWait(message, "Hit any key to continue"); }
