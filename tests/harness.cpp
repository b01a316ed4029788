/*
 * Drives the editor from tests and gives them folders to work in. A run goes resetEditor, then
 * runEditor, then screenRow or screenText, which read the display as the run left it; runEditor
 * does not call resetEditor itself, so a test that wants a fresh state must. The editor state, the
 * display and the current directory belong to the whole process, so runs and scratch folders
 * cannot be used from two threads at once.
 */
#include "tests/harness.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/display.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "files/files.h"

#ifndef _WIN32
#include "files/posix.h"

namespace {
// File names as their bytes, whatever the caller's locale: a test of names
// converted chooses its own.
[[maybe_unused]] const bool namesAsBytes = (setNameLocale("C"), true);

// What the editor keeps in the user's home (the state folder of kept and
// recovery files) goes to a home of the tests' own, removed at the end, and
// never into the home of whoever runs them.
struct TestHome {
    std::string path;
    TestHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "msnedit-home-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        path = pattern;
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_STATE_HOME", (path + "/.local/state").c_str(), 1);
    }
    ~TestHome() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
} testHome;
}  // namespace
#endif

void resetEditor() {
    // Exchanged, so that the texts of the last run give their memory back.
    EditorState fresh;
    std::swap(editor, fresh);
    headlessReset();
}

int runEditor(const std::string& commandLine) {
    std::vector<std::string> words{"msnedit"};
    // The text goes in as one argument, spaces included; an empty one leaves the program name
    // alone.
    if (!commandLine.empty()) words.push_back(commandLine);
    // The pointers go into the strings of words, so words is filled before the first is taken: a
    // later push_back could move the strings.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    setCommandLine(static_cast<int>(argv.size()), argv.data(), 1);
    try {
        startEditor();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return 0;
}

std::string screenRow(int row) {
    const auto& cells = display.cells[row - 1];
    return std::string(cells.begin(), cells.end());
}

// Columns count from 1. A length past the right edge is cut short: 5 cells from column 78 of 80
// give 3.
std::string screenText(int row, int col, int length) { return screenRow(row).substr(col - 1, length); }

ScratchDir::ScratchDir() {
#ifdef _WIN32
    // No mkdtemp: a new directory of a random name.
    std::random_device random;
    std::filesystem::path made;
    for (int attempt = 0;; ++attempt) {
        made = std::filesystem::temp_directory_path() / ("msnedit-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(made)) break;
        if (attempt == 100) throw std::runtime_error("no scratch directory");
    }
    path_ = made.string();
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "msnedit-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The folder is left before it is removed, since Windows will not remove a current directory.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    out << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

FileIdentity loadedIdentity(const std::string& path) {
    TextInput file;
    if (!openTextFile(file, path).empty()) return FileIdentity{};
    std::string line;
    while (readTextLine(file, line)) {
    }
    closeTextFile(file);
    return file.identity;
}

#ifndef _WIN32
std::string inChildProcess(const std::function<std::string()>& work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return "no child";
    }
    if (child == 0) {
        close(pipeFds[0]);
        std::string result = work();
        // _exit runs no destructors of static objects; an ordinary exit would have the child's
        // copy of testHome remove the home the parent still uses.
        if (write(pipeFds[1], result.data(), result.size()) < 0) _exit(2);
        _exit(0);
    }
    // While the parent holds a write end open, the read below never sees the end of the pipe.
    close(pipeFds[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    // Waited for only once the pipe is drained: a child with more text than the pipe holds would
    // block in write and never end.
    waitpid(child, nullptr, 0);
    return result;
}
#endif
