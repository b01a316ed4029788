// The file dialogs on Linux and the like, waited for on a thread of ours so
// that the window's loop never waits: the desktop portal's where one
// answers; else the desktop's dialog program, run as a child process whose
// output the thread reads: kdialog first on KDE, else zenity, else kdialog.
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
#include "console/window/file_dialog_portal.h"

extern char** environ;

namespace {

const char* const dialogTitles[] = {"Open mission", "Save mission as"};

std::mutex dialogLock;  // guards what the waiting thread hands over
bool showing = false;   // from the start to the answer
bool ending = false;    // the window goes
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

// The X window the dialog is to stay above; 0 where there is none.
unsigned long ownerId(SDL_Window* owner) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner && SDL_GetWindowWMInfo(owner, &info) && info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
#else
    (void)owner;
#endif
    return 0;
}

// Whether a session bus may be there to carry the portal's dialog.
bool sessionBusNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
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

// The program started with its output on a pipe: its pid and the pipe's
// end to read; -1 and why when it cannot start.
pid_t startProgram(std::vector<std::string> words, int& fd, std::string& why) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        why = std::string("cannot start the file dialog: ") + std::strerror(errno);
        return -1;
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
        return -1;
    }
    fd = out[0];
    return pid;
}

// The program's output up to its end, then its status: the chosen path is
// its one line.
std::string programAnswer(int fd, pid_t pid, const std::string& program) {
    std::string out;
    char bytes[4096];
    for (;;) {
        ssize_t got = read(fd, bytes, sizeof bytes);
        if (got > 0) {
            out.append(bytes, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // 0 is a choice, 1 a cancel; anything else went wrong.
    bool chosen = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!chosen && !(WIFEXITED(status) && WEXITSTATUS(status) == 1) && !(WIFSIGNALED(status)))
        std::fprintf(stderr, "msnedit: the file dialog (%s) failed with status %d\n", program.c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return chosen && out.find('\n') == std::string::npos ? out : "";
}

struct Showing {
    FileDialogKind kind;
    unsigned long owner;
    std::string folder, name;
    bool portal;                     // a session bus may be there
    std::vector<std::string> words;  // the program's, if one is installed
    Uint32 doneEvent;
};

void* showDialog(void* argument) {
    Showing* asked = static_cast<Showing*>(argument);
    std::string path, why;
    char parent[32] = "";
    if (asked->owner) std::snprintf(parent, sizeof parent, "x11:%lx", asked->owner);
    const char* title = dialogTitles[static_cast<int>(asked->kind)];
    bool portalAnswered =
        asked->portal && portalFileDialog(asked->kind, title, parent, asked->folder, asked->name, path);
    if (!portalAnswered && asked->words.empty()) {
        why = "no file dialog here (no desktop portal answers; neither zenity nor kdialog is installed)";
    } else if (!portalAnswered) {
        int fd = -1;
        pid_t pid = startProgram(asked->words, fd, why);
        if (pid >= 0) {
            {
                std::lock_guard<std::mutex> guard(dialogLock);
                child = pid;
                if (ending) kill(pid, SIGTERM);
            }
            path = programAnswer(fd, pid, asked->words[0]);
        }
    }
    {
        std::lock_guard<std::mutex> guard(dialogLock);
        child = -1;
        showing = false;
    }
    fileDialogAnswer(asked->kind, path, asked->doneEvent, why);
    delete asked;
    return nullptr;
}

}  // namespace

bool fileDialogStart(FileDialogKind kind, SDL_Window* owner, const std::string& suggestedName, Uint32 doneEvent,
                     std::string& why) {
    why.clear();
    std::string zenity = onPath("zenity"), kdialog = onPath("kdialog");
    bool useKdialog = !kdialog.empty() && (zenity.empty() || onKde());
    bool portal = sessionBusNamed();
    if (zenity.empty() && kdialog.empty() && !portal) {
        why = "no file dialog here (no session bus for a desktop portal; neither zenity nor kdialog is installed)";
        return false;
    }
    char here[PATH_MAX];
    std::string folder = getcwd(here, sizeof here) ? here : ".";
    if (folder.back() != '/') folder += '/';
    std::string start = folder;
    if (kind == FileDialogKind::saveAs) start += suggestedName;
    unsigned long parent = ownerId(owner);
    std::string attach = parent ? std::to_string(parent) : "";
    std::vector<std::string> words;
    if (!zenity.empty() || !kdialog.empty())
        words = useKdialog ? kdialogWords(kdialog, kind, start, attach) : zenityWords(zenity, kind, start, attach);
    {
        std::lock_guard<std::mutex> guard(dialogLock);
        if (showing) return false;
        showing = true;
    }
    auto* asked = new Showing{kind, parent, folder, suggestedName, portal, std::move(words), doneEvent};
    // The waiting thread leaves the end signals to the main thread.
    processHoldSignals(true);
    pthread_t thread;
    int error = pthread_create(&thread, nullptr, showDialog, asked);
    processHoldSignals(false);
    if (error != 0) {
        delete asked;
        std::lock_guard<std::mutex> guard(dialogLock);
        showing = false;
        why = std::string("cannot wait for the file dialog: ") + std::strerror(error);
        return false;
    }
    pthread_detach(thread);
    return true;
}

void fileDialogEnd() {
    {
        std::lock_guard<std::mutex> guard(dialogLock);
        ending = true;
        if (child >= 0) kill(child, SIGTERM);
    }
    portalFileDialogEnd();
}
