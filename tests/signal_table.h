// One table of signals and the moments they come at, run for every back end
// that a program can have (the terminal in a pseudo-terminal, the window on
// SDL's offscreen driver) with that back end open: how the program ends, and
// what a save leaves behind. A user's kill reaches the process, not a thread.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/process.h"
#include "files/files.h"

enum class Moment {
    waiting,        // the loop waits for a key
    entry,          // an entry line waits for its next key
    failureReport,  // "Hit any key to return to system" waits
    blockingRead,   // a mission read from a pipe whose writer writes nothing
    blockingOpen,   // a mission opened from a pipe that no one opens to write
    saving,         // a save is writing its temporary file
    pastTheLimit,   // a save past the file size limit
    crashInSave,    // a save makes a forbidden system call (fsync, in a child process)
};

enum class Left {
    nothing,     // no file at all
    newContent,  // the mission, saved whole
    oldContent,  // the mission as it was, and no temporary file
};

struct SignalCase {
    const char* name;
    int sig;
    Moment moment;
    int status;  // the exit status, 128 + N; -1: the editor goes on
    Left left;
};

inline const SignalCase signalCases[] = {
    {"TermWhileWaiting", SIGTERM, Moment::waiting, 128 + SIGTERM, Left::nothing},
    {"Usr2WhileWaiting", SIGUSR2, Moment::waiting, 128 + SIGUSR2, Left::nothing},
    {"PipeIsIgnored", SIGPIPE, Moment::waiting, -1, Left::nothing},
    {"IntInAnEntry", SIGINT, Moment::entry, 128 + SIGINT, Left::nothing},
    {"HupDuringTheFailureReport", SIGHUP, Moment::failureReport, 128 + SIGHUP, Left::nothing},
    {"QuitInABlockingRead", SIGQUIT, Moment::blockingRead, 128 + SIGQUIT, Left::nothing},
    {"TermInABlockingOpen", SIGTERM, Moment::blockingOpen, 128 + SIGTERM, Left::nothing},
    {"TermWhileSaving", SIGTERM, Moment::saving, 128 + SIGTERM, Left::newContent},
    {"Usr1WhileSaving", SIGUSR1, Moment::saving, 128 + SIGUSR1, Left::newContent},
    {"AlrmWhileSaving", SIGALRM, Moment::saving, 128 + SIGALRM, Left::newContent},
    {"XfszSavingPastTheLimit", SIGXFSZ, Moment::pastTheLimit, -1, Left::oldContent},
    {"SysInASave", SIGSYS, Moment::crashInSave, 128 + SIGSYS, Left::oldContent},
};

inline void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

inline std::string signalCaseName(const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; }

namespace signal_table {

constexpr const char oldMission[] = "name = Old\r\ntype = normal\r\n";

inline int endStatus(const std::function<void()>& work) {
    try {
        work();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}

inline std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* handle = opendir(dir.c_str())) {
        while (dirent* entry = readdir(handle))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
        closedir(handle);
    }
    return names;
}

// A mission large enough that its save takes a while.
inline std::string bigMission() {
    std::string bytes = "name = Big\r\ntype = normal\r\n";
    while (bytes.size() < (16u << 20)) bytes += "level.rdl\r\n";
    return bytes;
}

// From here on fsync is a forbidden system call: it raises SIGSYS in the
// thread that makes it, as a fault does.
inline void forbidFsync() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(99);
}

// Sends the signal to the process once a file is created in dir (inotify,
// set up before this returns), or after a pause when dir is empty; ends the
// test program if the work it should end is still going 10 s later.
class Sender {
   public:
    Sender(int sig, const std::string& dir) {
        int watch = -1;
        if (!dir.empty()) {
            watch = inotify_init1(IN_CLOEXEC);
            inotify_add_watch(watch, dir.c_str(), IN_CREATE);
        }
        thread_ = std::thread([this, sig, watch] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);  // the signal is not for this thread
            if (watch >= 0) {
                char event[4096];
                ssize_t got = read(watch, event, sizeof event);
                (void)got;
                close(watch);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            kill(getpid(), sig);
            for (int i = 0; i < 1000 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done_) {
                std::fprintf(stderr, "signal %d did not end the work\n", sig);
                _exit(1);
            }
        });
    }
    ~Sender() {
        done_ = true;
        thread_.join();
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

   private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace signal_table

// Runs the case with the back end open.
inline void runSignalCase(const SignalCase& c) {
    using namespace signal_table;
    char dirTemplate[] = "/tmp/msnedit-signal-table-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    std::string dir = dirTemplate;
    std::string mission = dir + "/a.msn";
    std::string fifo = dir + "/fifo";
    std::string newContent = c.moment == Moment::saving ? bigMission() : "name = New\r\n";
    int status = -1;
    std::string message;
    switch (c.moment) {
    case Moment::waiting:
        if (c.status < 0) {
            kill(getpid(), c.sig);
            status = endStatus([] { readKey(KeyWait::pass); });
        } else {
            Sender sender(c.sig, "");
            status = endStatus([] { readKey(KeyWait::idle); });
        }
        break;
    case Moment::entry: {
        Sender sender(c.sig, "");
        status = endStatus([] { readKey(KeyWait::entry); });
        break;
    }
    case Moment::failureReport: {
        Sender sender(c.sig, "");
        try {
            reportFailure("Disk full");
        } catch (const ProgramEnd& end) {
            status = end.status;
            message = end.message;
        }
        EXPECT_EQ(message, "Disk full");
        break;
    }
    case Moment::blockingRead:
    case Moment::blockingOpen: {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Held open for writing, so that the open returns and the read waits.
        int writer = c.moment == Moment::blockingRead ? open(fifo.c_str(), O_RDWR) : -1;
        TextInput file;
        {
            Sender sender(c.sig, "");
            status = endStatus([&] {
                std::string line;
                if (openTextFile(file, fifo).empty()) readTextLine(file, line);
            });
        }
        closeTextFile(file);
        if (writer >= 0) close(writer);
        unlink(fifo.c_str());
        break;
    }
    case Moment::saving: {
        {
            Sender sender(c.sig, dir);
            EXPECT_EQ(saveTextFile(mission, newContent), "");
        }
        status = endStatus([] { readKey(KeyWait::pass); });
        break;
    }
    case Moment::pastTheLimit: {
        {
            std::ofstream(mission, std::ios::binary) << oldMission;
        }
        rlimit before;
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
        message = saveTextFile(mission, std::string(4096, 'x'));
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(message, "File too large");
        status = endStatus([] { readKey(KeyWait::pass); });
        break;
    }
    case Moment::crashInSave: {
        {
            std::ofstream(mission, std::ios::binary) << oldMission;
        }
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);
            forbidFsync();
            saveTextFile(mission, newContent);
            _exit(0);
        }
        int how = 0;
        ASSERT_EQ(waitpid(child, &how, 0), child);
        status = WIFSIGNALED(how) ? 128 + WTERMSIG(how) : WIFEXITED(how) ? WEXITSTATUS(how) : -1;
        break;
    }
    }
    EXPECT_EQ(status, c.status);
    std::set<std::string> expected;
    if (c.left != Left::nothing) expected.insert("a.msn");
    EXPECT_EQ(entries(dir), expected) << "the files left";
    if (c.left == Left::newContent) {
        EXPECT_TRUE(contents(mission) == newContent) << "the mission was not saved whole";
    }
    if (c.left == Left::oldContent) {
        EXPECT_TRUE(contents(mission) == oldMission) << "the mission changed";
    }
    unlink(mission.c_str());
    rmdir(dir.c_str());
}
