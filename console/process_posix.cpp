// The process layer on POSIX systems: the table of signals, their handlers,
// the wake-up they write, and the start of a program beside this one.
// Handlers only note what came and write one byte to a pipe, which every
// back end's wait watches; a crash does what a handler may safely do and
// lets the signal take its course.
#include "console/process_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

enum class Take {
    end,           // ends the program, unless the caller ignores it
    endAtDefault,  // the same, but only while at its default
    crash,         // a fault of the program itself: no clean end is possible
    ignore,        // the failing call reports instead
};

struct SignalRule {
    int sig;
    Take take;
};

// Every back end's signals (the real-time ones as endAtDefault besides).
constexpr SignalRule signalTable[] = {
    // Sent to end the program.
    {SIGTERM, Take::end},
    {SIGHUP, Take::end},
    {SIGINT, Take::end},
    {SIGQUIT, Take::end},
    // Whose default would end it too, leaving a terminal raw and a save half done.
    {SIGALRM, Take::endAtDefault},
    {SIGUSR1, Take::endAtDefault},
    {SIGUSR2, Take::endAtDefault},
    {SIGXCPU, Take::endAtDefault},
    {SIGVTALRM, Take::endAtDefault},
    {SIGPROF, Take::endAtDefault},
#ifdef SIGPWR
    {SIGPWR, Take::endAtDefault},
#endif
#ifdef SIGIO
    {SIGIO, Take::endAtDefault},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, Take::endAtDefault},
#endif
    // Faults of the program itself, a breakpoint and a forbidden system call among them.
    {SIGSEGV, Take::crash},
    {SIGABRT, Take::crash},
    {SIGBUS, Take::crash},
    {SIGFPE, Take::crash},
    {SIGILL, Take::crash},
    {SIGTRAP, Take::crash},
    {SIGSYS, Take::crash},
    // A write past the file size limit or into a closed pipe fails with its error.
    {SIGXFSZ, Take::ignore},
    {SIGPIPE, Take::ignore},
};

using Handler = void (*)(int);

volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resizeRequested = 0;
// The crash path's file: two buffers, of which the one that removalIndex
// names (-1: none) is whole and is never written while named; a path is
// written into the other, then published by the index.
char removalPaths[2][PATH_MAX + 64];
std::atomic<int> removalIndex{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the crash handler reads the index");
void (*volatile crashWork)() = nullptr;
void (*volatile abortWork)() = nullptr;

// A call that may block (beginBlockingCall) and the thread that makes it: an
// end signal that comes just before the call begins cuts nothing short, so
// a helper thread sends it again to that thread until the call returns.
// The helper sends only while it holds blockingLock, which the call's end
// takes too: a signal sent is never one that lands after the call.
std::atomic<bool> blocking{false};
std::atomic<unsigned> blockingSerial{0};
pthread_t blockingThread;
pthread_mutex_t blockingLock = PTHREAD_MUTEX_INITIALIZER;
int resendPipe[2] = {-1, -1};
pid_t resenderOf = 0;  // the process whose helper thread runs

int wakePipe[2] = {-1, -1};
bool started = false;
struct sigaction previous[NSIG];
Handler installedHandler[NSIG];
bool installed[NSIG];
sigset_t callerMask;  // as the caller had it
sigset_t endSet;      // every end signal taken
sigset_t waitOnly;    // the terminal's: let in only while waiting
sigset_t waitMask;
char alternateStack[64 * 1024];

void wake() {
    int saved = errno;
    char byte = 0;
    ssize_t written = write(wakePipe[1], &byte, 1);  // full already: a wake-up waits anyway
    (void)written;
    errno = saved;
}

void onEnd(int sig) {
    if (endSignal == 0) endSignal = sig;
    wake();
    if (blocking.load()) {
        int saved = errno;
        char byte = 0;
        ssize_t written = write(resendPipe[1], &byte, 1);
        (void)written;
        errno = saved;
    }
}

void onStop(int) {
    stopRequested = 1;
    wake();
}

void onContinue(int) {
    continued = 1;
    wake();
}

void onResize(int) {
    resizeRequested = 1;
    wake();
}

void onCrash(int sig) {
    if (void (*work)() = crashWork) {
        crashWork = nullptr;
        work();
    }
    int index = removalIndex.exchange(-1, std::memory_order_acquire);
    if (index >= 0) unlink(removalPaths[index]);
    if (void (*work)() = abortWork; work && sig == SIGABRT) {
        abortWork = nullptr;
        work();
    }
    // Back to whoever had it (the default, or a sanitizer's report); the
    // signal is blocked here, so it arrives as soon as this handler returns.
    sigaction(sig, &previous[sig], nullptr);
    raise(sig);
}

// No SA_RESTART: an interrupted read returns, so that long work sees the flag.
void install(int sig, Handler handler, int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);
    sigaction(sig, &action, &previous[sig]);
    installed[sig] = true;
    installedHandler[sig] = handler;
}

Handler currentHandler(int sig) {
    struct sigaction current;
    sigaction(sig, nullptr, &current);
    return current.sa_handler;
}

void takeEnd(int sig) {
    install(sig, onEnd, 0);
    sigaddset(&endSet, sig);
}

// An end signal taken unless the caller's handler says otherwise: one call,
// not a look and then a change (a few hundred calls at every start). Signals
// are blocked meanwhile, so none meets the handler that is put back.
void takeEndUnless(int sig, bool (*keepCallers)(Handler)) {
    takeEnd(sig);
    if (!keepCallers(previous[sig].sa_handler)) return;
    sigaction(sig, &previous[sig], nullptr);
    installed[sig] = false;
    sigdelset(&endSet, sig);
}

bool ignored(Handler handler) { return handler == SIG_IGN; }
bool notDefault(Handler handler) { return handler != SIG_DFL; }

void computeWaitMask() {
    waitMask = callerMask;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sigismember(&endSet, sig) == 1 || sigismember(&waitOnly, sig) == 1) sigdelset(&waitMask, sig);
}

bool openWakePipe() {
    if (wakePipe[0] >= 0) return true;
    if (pipe(wakePipe) != 0) return false;
    for (int fd : wakePipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

}  // namespace

void processStart() {
    if (started) return;
    // The pipe stays for the program's life: a thread passing its wake-ups
    // on may be watching it.
    openWakePipe();
    takeWake();
    endSignal = 0;
    stopRequested = 0;
    continued = 0;
    resizeRequested = 0;
    removalIndex.store(-1);
    crashWork = nullptr;
    std::fill(std::begin(installed), std::end(installed), false);
    sigemptyset(&endSet);
    sigemptyset(&waitOnly);

    stack_t stack;
    if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE)) {
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        stack.ss_flags = 0;
        sigaltstack(&stack, nullptr);
    }
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (const SignalRule& rule : signalTable) {
        switch (rule.take) {
        case Take::end: takeEndUnless(rule.sig, ignored); break;
        case Take::endAtDefault: takeEndUnless(rule.sig, notDefault); break;
        case Take::crash: install(rule.sig, onCrash, SA_ONSTACK); break;
        case Take::ignore: install(rule.sig, SIG_IGN, 0); break;
        }
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) takeEndUnless(sig, notDefault);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &endSet, &callerMask);
    computeWaitMask();
    started = true;
}

void processTakeTerminalSignals() {
    if (!started || sigismember(&waitOnly, SIGWINCH) == 1) return;
    if (currentHandler(SIGTSTP) != SIG_IGN) {
        install(SIGTSTP, onStop, 0);
        sigaddset(&waitOnly, SIGTSTP);
    }
    install(SIGCONT, onContinue, 0);
    install(SIGWINCH, onResize, 0);
    sigaddset(&waitOnly, SIGCONT);
    sigaddset(&waitOnly, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &waitOnly, nullptr);
    computeWaitMask();
}

void processStop() {
    if (!started) return;
    crashWork = nullptr;
    removalIndex.store(-1);
    // Unmasked first, while the flag handlers are still in place: a signal
    // that waits only sets its flag.
    pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
    // A handler that someone set meanwhile stays: put back at once, with the
    // signals blocked so that none meets the caller's handler in between.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!installed[sig]) continue;
        struct sigaction current;
        if (sigaction(sig, &previous[sig], &current) == 0 && current.sa_handler != installedHandler[sig])
            sigaction(sig, &current, nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::fill(std::begin(installed), std::end(installed), false);
    started = false;
}

int pendingEndSignal() { return endSignal; }

void setCrashRemoval(const char* path) {
    int now = removalIndex.load(std::memory_order_relaxed);
    if (!path || std::strlen(path) >= sizeof removalPaths[0]) {
        removalIndex.store(-1, std::memory_order_release);
        return;
    }
    int next = now == 0 ? 1 : 0;
    std::strcpy(removalPaths[next], path);
    removalIndex.store(next, std::memory_order_release);
}

namespace {

// How long a call may run on after an end signal came before the signal is
// sent again: an ordinary interrupted call returns long before.
constexpr int resendMilliseconds = 20;

void* resendEndSignals(void*) {
    for (;;) {
        pollfd ready{resendPipe[0], POLLIN, 0};
        bool waiting = blocking.load() && endSignal != 0;
        unsigned serial = blockingSerial.load();
        int got = poll(&ready, 1, waiting ? resendMilliseconds : -1);
        if (got > 0) {
            char bytes[64];
            while (read(resendPipe[0], bytes, sizeof bytes) > 0) {
            }
            // The call the signal came in may yet return by itself.
            continue;
        }
        // Still the same call, still not cut short.
        if (!waiting) continue;
        pthread_mutex_lock(&blockingLock);
        if (blocking.load() && blockingSerial.load() == serial && endSignal != 0)
            pthread_kill(blockingThread, endSignal);
        pthread_mutex_unlock(&blockingLock);
    }
    return nullptr;
}

// The helper thread, in this process (a child of a fork has none), with
// every signal blocked.
bool startResender() {
    if (resenderOf == getpid()) return true;
    // A child of a fork: the lock as the helper may have held it is no one's.
    if (resenderOf != 0) pthread_mutex_init(&blockingLock, nullptr);
    if (resendPipe[0] < 0) {
        if (pipe(resendPipe) != 0) return false;
        for (int fd : resendPipe) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &was);
    // A small stack: the helper only waits and signals, and the 8 MiB a
    // thread takes by default is address space a memory limit leaves the
    // mission's own lines.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    bool made = pthread_create(&thread, &attributes, resendEndSignals, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    if (!made) return false;
    pthread_detach(thread);
    resenderOf = getpid();
    return true;
}

}  // namespace

void beginBlockingCall() {
    if (!started || !startResender()) return;
    pthread_mutex_lock(&blockingLock);
    blockingThread = pthread_self();
    blockingSerial.fetch_add(1);
    blocking.store(true);
    pthread_mutex_unlock(&blockingLock);
}

void endBlockingCall() {
    pthread_mutex_lock(&blockingLock);
    blocking.store(false);
    pthread_mutex_unlock(&blockingLock);
}

void setCrashWork(void (*work)()) { crashWork = work; }

void setAbortWork(void (*work)()) { abortWork = work; }

void processHoldSignals(bool hold) {
    if (started) pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &endSet, nullptr);
}

int processWakeFd() { return wakePipe[0]; }

void takeWake() {
    char bytes[64];
    if (wakePipe[0] >= 0)
        while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
}

void waitForWake() {
    pollfd ready{wakePipe[0], POLLIN, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
    takeWake();
}

const sigset_t* processWaitMask() { return &waitMask; }

bool takeStopRequest() {
    if (!stopRequested) return false;
    stopRequested = 0;
    return true;
}

bool takeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}

bool takeResizeRequest() {
    if (!resizeRequested) return false;
    resizeRequested = 0;
    return true;
}

void stopProcess() {
    struct sigaction stop, mine;
    std::memset(&stop, 0, sizeof stop);
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, &mine);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    raise(SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);  // stops here until continued
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    // The continue that ended this stop is let in and taken with it.
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1) {
        sigemptyset(&only);
        sigaddset(&only, SIGCONT);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        pthread_sigmask(SIG_BLOCK, &only, nullptr);
    }
    stopRequested = 0;
    continued = 0;
}

void processUseParentConsole() {}

int startProgramBeside(const char* name, char** argv) {
    // Where this program is: the kernel says, else the name it was started by.
    std::string self(PATH_MAX, '\0');
    ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length > 0)
        self.resize(static_cast<size_t>(length));
    else if (argv[0] && std::strchr(argv[0], '/'))
        self = argv[0];
    else
        self.clear();
    if (self.empty()) {
        errno = ENOENT;
        return 127;
    }
    std::string path = self.substr(0, self.rfind('/') + 1) + name;
    char* first = argv[0];
    argv[0] = path.data();
    execv(path.c_str(), argv);
    int error = errno;
    argv[0] = first;
    errno = error;
    return error == ENOENT || error == ENOTDIR ? 127 : 126;
}
