// Running the whole editor in the headless back end.
#pragma once

#include <functional>
#include <string>

#include "console/headless/headless.h"
#include "files/files.h"

// A fresh editor: state as loaded, a blank display, an empty script.
void resetEditor();
// Runs start-up and the command loop until the script ends or the program
// ends by itself; returns the exit status (scriptEnded when the script ran out).
int runEditor(const std::string& commandLine = "");
// The bytes of one screen row (1..25), 80 of them.
std::string screenRow(int row);
// Row text from a column on, for the given number of cells.
std::string screenText(int row, int col, int length);

// The file as a load leaves it known: opened and read to its end (nothing
// known where it cannot be opened).
FileIdentity loadedIdentity(const std::string& path);

// A scratch directory that is the current directory while it lives.
class ScratchDir {
   public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

   private:
    std::string path_;
    std::string previous_;
};

#ifndef _WIN32
// The work done in a child process of its own, which may become another user
// or take another umask; the text it returns comes back ("no pipe" or "no
// child" when none could be made).
std::string inChildProcess(const std::function<std::string()>& work);
#endif
