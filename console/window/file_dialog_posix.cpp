// The file dialogs on Linux and the like: the desktop's dialog program, run
// as a child process whose output a thread of ours reads, so that the
// window's loop never waits for it. kdialog first on KDE, else zenity, else
// kdialog.
#include <SDL_syswm.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "console/process.h"
#include "console/window/file_dialog.h"

extern char** environ;

namespace {

const char* const dialogTitles[] = {"Open mission", "Save mission as"};

std::mutex dialogLock;  // guards what the reading thread hands over
pid_t child = -1;       // the dialog program while it runs

// The program's path on PATH; "" when it is not there.
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0;;) {
        size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

bool onKde() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return desktop && std::strstr(desktop, "KDE");
}

// The X window the dialog is to stay above; "" where there is none.
std::string ownerId(SDL_Window* owner) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner && SDL_GetWindowWMInfo(owner, &info) && info.subsystem == SDL_SYSWM_X11)
        return std::to_string(static_cast<unsigned long>(info.info.x11.window));
#else
    (void)owner;
#endif
    return "";
}

std::vector<std::string> zenityWords(const std::string& program, FileDialogKind kind, const std::string& start,
                                     const std::string& owner) {
    std::vector<std::string> words{program, "--file-selection", "--modal",
                                   std::string("--title=") + dialogTitles[static_cast<int>(kind)]};
    if (kind == FileDialogKind::saveAs) {
        words.push_back("--save");
        words.push_back("--confirm-overwrite");
    }
    words.push_back("--filename=" + start);
    words.push_back("--file-filter=Missions (*.msn) | *.msn *.MSN *.Msn");
    words.push_back("--file-filter=All files | *");
    if (!owner.empty()) words.push_back("--attach=" + owner);
    return words;
}

std::vector<std::string> kdialogWords(const std::string& program, FileDialogKind kind, const std::string& start,
                                      const std::string& owner) {
    std::vector<std::string> words{program, "--title", dialogTitles[static_cast<int>(kind)]};
    if (!owner.empty()) {
        words.push_back("--attach");
        words.push_back(owner);
    }
    words.push_back(kind == FileDialogKind::open ? "--getopenfilename" : "--getsavefilename");
    words.push_back(start);
    words.push_back("*.msn *.MSN *.Msn|Missions (*.msn)");
    return words;
}

struct Reading {
    int fd;
    pid_t pid;
    FileDialogKind kind;
    std::string program;
    Uint32 doneEvent;
};

// The dialog's output up to its end, then its status: the chosen path is
// its one line.
void* readAnswer(void* argument) {
    Reading* reading = static_cast<Reading*>(argument);
    std::string out;
    char bytes[4096];
    for (;;) {
        ssize_t got = read(reading->fd, bytes, sizeof bytes);
        if (got > 0) {
            out.append(bytes, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(reading->fd);
    int status = 0;
    while (waitpid(reading->pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // 0 is a choice, 1 a cancel; anything else went wrong.
    bool chosen = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!chosen && !(WIFEXITED(status) && WEXITSTATUS(status) == 1) && !(WIFSIGNALED(status)))
        std::fprintf(stderr, "msnedit: the file dialog (%s) failed with status %d\n", reading->program.c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    {
        std::lock_guard<std::mutex> guard(dialogLock);
        child = -1;
    }
    fileDialogAnswer(reading->kind, chosen && out.find('\n') == std::string::npos ? out : "", reading->doneEvent);
    delete reading;
    return nullptr;
}

}  // namespace

bool fileDialogStart(FileDialogKind kind, SDL_Window* owner, const std::string& suggestedName, Uint32 doneEvent,
                     std::string& why) {
    why.clear();
    {
        std::lock_guard<std::mutex> guard(dialogLock);
        if (child >= 0) return false;
    }
    std::string zenity = onPath("zenity"), kdialog = onPath("kdialog");
    bool useKdialog = !kdialog.empty() && (zenity.empty() || onKde());
    if (zenity.empty() && kdialog.empty()) {
        why = "no file dialog here (neither zenity nor kdialog is installed)";
        return false;
    }
    char here[PATH_MAX];
    std::string start = getcwd(here, sizeof here) ? here : ".";
    if (start.back() != '/') start += '/';
    if (kind == FileDialogKind::saveAs) start += suggestedName;
    std::string parent = ownerId(owner);
    std::vector<std::string> words =
        useKdialog ? kdialogWords(kdialog, kind, start, parent) : zenityWords(zenity, kind, start, parent);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        why = std::string("cannot start the file dialog: ") + std::strerror(errno);
        return false;
    }
    // Its own signals as a program started afresh has them: none held, none
    // ignored (the window ignores SIGPIPE).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    if (error != 0) {
        close(out[0]);
        why = "cannot start the file dialog " + words[0] + ": " + std::strerror(error);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(dialogLock);
        child = pid;
    }
    // The reader leaves the end signals to the main thread.
    auto* reading = new Reading{out[0], pid, kind, words[0], doneEvent};
    processHoldSignals(true);
    pthread_t thread;
    error = pthread_create(&thread, nullptr, readAnswer, reading);
    processHoldSignals(false);
    if (error != 0) {
        // Without a reader the dialog could answer no one.
        kill(pid, SIGTERM);
        close(out[0]);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        delete reading;
        std::lock_guard<std::mutex> guard(dialogLock);
        child = -1;
        why = std::string("cannot wait for the file dialog: ") + std::strerror(error);
        return false;
    }
    pthread_detach(thread);
    return true;
}

void fileDialogEnd() {
    std::lock_guard<std::mutex> guard(dialogLock);
    if (child >= 0) kill(child, SIGTERM);
}
