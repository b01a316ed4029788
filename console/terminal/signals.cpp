// Signals. Those that end the program only set a flag and never restart what
// they interrupt, so a blocking read of a file returns and its loop can ask
// whether to end; the wait for input sees them as well. Stop and resize
// requests come in only while the back end waits for input. A crash puts the
// terminal back with what a handler may safely do, then lets the signal take
// its course.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "console/terminal/terminal.h"

namespace {

volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t suspendRequested = 0;
volatile sig_atomic_t resizeRequested = 0;
volatile sig_atomic_t crashResetArmed = 0;

int terminalFd = -1;
int outputFd = -1;
termios savedModes;
bool haveSavedModes = false;
char crashReset[512];
size_t crashResetLength = 0;

// Sent to end the program: taken unless the caller ignores them (nohup).
constexpr int endSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Whose default would end it too, leaving the terminal raw: taken only while
// at their default, so that whoever set a handler of their own keeps it.
constexpr int otherEndSignals[] = {SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR, SIGIO, SIGSTKFLT};
// Faults of the program itself (a breakpoint and a forbidden system call among
// them): no clean end is possible.
constexpr int crashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// A write past the file size limit or into a closed pipe then fails with its
// error, and the failure is reported as any other.
constexpr int ignoredSignals[] = {SIGXFSZ, SIGPIPE};

using Handler = void (*)(int);

struct sigaction previous[NSIG];
Handler installedHandler[NSIG];
bool installed[NSIG];
sigset_t callerMask;  // as the caller had it
sigset_t waitMask;    // while waiting: the caller's, and every signal taken let in
sigset_t endSet;      // every end signal taken
bool masked = false;
char alternateStack[64 * 1024];

void onEnd(int sig) {
    if (endSignal == 0) endSignal = sig;
}

void onStop(int) { suspendRequested = 1; }

void onResize(int) { resizeRequested = 1; }

void onCrash(int sig) {
    if (crashResetArmed) {
        crashResetArmed = 0;
        if (crashResetLength > 0) {
            ssize_t written = write(outputFd, crashReset, crashResetLength);
            (void)written;
        }
        if (haveSavedModes) tcsetattr(terminalFd, TCSANOW, &savedModes);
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

void takeEndSignal(int sig) {
    install(sig, onEnd, 0);
    sigaddset(&endSet, sig);
}

}  // namespace

void installSignalHandlers(int ttyFd, int outFd) {
    terminalFd = ttyFd;
    outputFd = outFd;
    haveSavedModes = tcgetattr(ttyFd, &savedModes) == 0;
    endSignal = 0;
    suspendRequested = 0;
    resizeRequested = 0;
    crashResetLength = 0;
    std::fill(std::begin(installed), std::end(installed), false);

    stack_t stack;
    if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE)) {
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        stack.ss_flags = 0;
        sigaltstack(&stack, nullptr);
    }
    sigemptyset(&endSet);
    for (int sig : endSignals)
        if (currentHandler(sig) != SIG_IGN) takeEndSignal(sig);
    for (int sig : otherEndSignals)
        if (currentHandler(sig) == SIG_DFL) takeEndSignal(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        if (currentHandler(sig) == SIG_DFL) takeEndSignal(sig);
    for (int sig : crashSignals) install(sig, onCrash, SA_ONSTACK);
    for (int sig : ignoredSignals) install(sig, SIG_IGN, 0);
    // Before ncurses starts, so that it leaves the resize to the back end:
    // ncurses is never told of more than the screen it shows.
    install(SIGWINCH, onResize, 0);
    sigset_t blocked;
    sigemptyset(&blocked);
    if (currentHandler(SIGTSTP) != SIG_IGN) {
        install(SIGTSTP, onStop, 0);
        sigaddset(&blocked, SIGTSTP);
    }
    sigaddset(&blocked, SIGWINCH);
    sigprocmask(SIG_BLOCK, &blocked, &callerMask);
    sigprocmask(SIG_UNBLOCK, &endSet, nullptr);
    waitMask = callerMask;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sigismember(&endSet, sig) == 1 || sigismember(&blocked, sig) == 1) sigdelset(&waitMask, sig);
    masked = true;
}

void setCrashReset(const std::string& bytes) {
    crashResetArmed = 0;
    crashResetLength = std::min(bytes.size(), sizeof crashReset);
    std::memcpy(crashReset, bytes.data(), crashResetLength);
    crashResetArmed = 1;
}

void restoreSignalHandlers() {
    crashResetArmed = 0;
    // Unmasked first, while the flag handlers are still in place: a signal
    // that waits only sets its flag.
    if (masked) sigprocmask(SIG_SETMASK, &callerMask, nullptr);
    masked = false;
    // A handler that someone set meanwhile stays.
    for (int sig = 1; sig < NSIG; ++sig)
        if (installed[sig] && currentHandler(sig) == installedHandler[sig]) sigaction(sig, &previous[sig], nullptr);
    std::fill(std::begin(installed), std::end(installed), false);
}

int pendingEndSignal() { return endSignal; }

void holdEndSignals(bool hold) {
    if (masked) sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &endSet, nullptr);
}

bool takeSuspendRequest() {
    if (!suspendRequested) return false;
    suspendRequested = 0;
    return true;
}

bool takeResizeRequest() {
    if (!resizeRequested) return false;
    resizeRequested = 0;
    return true;
}

const sigset_t* waitSignalMask() { return &waitMask; }

void stopForSuspend() {
    struct sigaction stop, mine;
    std::memset(&stop, 0, sizeof stop);
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, &mine);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);  // stops here until continued
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    suspendRequested = 0;
}
