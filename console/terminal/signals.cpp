// Signals. Those that end or stop the program only set a flag, and are let in
// only while the back end waits for input, so the wait sees every one of them
// and the program leaves through its one way out. A crash puts the terminal
// back with what a handler may safely do, then lets the signal take its course.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "console/terminal/terminal.h"

namespace {

volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t suspendRequested = 0;
volatile sig_atomic_t crashResetArmed = 0;

int terminalFd = -1;
int outputFd = -1;
termios savedModes;
bool haveSavedModes = false;
char crashReset[512];
size_t crashResetLength = 0;

constexpr int endSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int crashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

struct sigaction previous[NSIG];
bool installed[NSIG];
sigset_t originalMask;
bool masked = false;
char alternateStack[64 * 1024];

void onEnd(int sig) {
    if (endSignal == 0) endSignal = sig;
}

void onStop(int) { suspendRequested = 1; }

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

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);
    sigaction(sig, &action, &previous[sig]);
    installed[sig] = true;
}

bool ignored(int sig) {
    struct sigaction current;
    sigaction(sig, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

}  // namespace

void installSignalHandlers(int ttyFd, int outFd) {
    terminalFd = ttyFd;
    outputFd = outFd;
    haveSavedModes = tcgetattr(ttyFd, &savedModes) == 0;
    endSignal = 0;
    suspendRequested = 0;
    crashResetLength = 0;
    std::fill(std::begin(installed), std::end(installed), false);

    stack_t stack;
    if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE)) {
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        stack.ss_flags = 0;
        sigaltstack(&stack, nullptr);
    }
    sigset_t blocked;
    sigemptyset(&blocked);
    // A signal that the caller set to be ignored (nohup, a background job)
    // stays ignored.
    for (int sig : endSignals) {
        if (ignored(sig)) continue;
        install(sig, onEnd, 0);
        sigaddset(&blocked, sig);
    }
    if (!ignored(SIGTSTP)) {
        install(SIGTSTP, onStop, 0);
        sigaddset(&blocked, SIGTSTP);
    }
    // ncurses handles the resize itself; it too is to arrive only in the wait.
    sigaddset(&blocked, SIGWINCH);
    for (int sig : crashSignals) install(sig, onCrash, SA_ONSTACK);
    sigprocmask(SIG_BLOCK, &blocked, &originalMask);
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
    if (masked) sigprocmask(SIG_SETMASK, &originalMask, nullptr);
    masked = false;
    for (int sig = 1; sig < NSIG; ++sig)
        if (installed[sig]) sigaction(sig, &previous[sig], nullptr);
    std::fill(std::begin(installed), std::end(installed), false);
}

int pendingEndSignal() { return endSignal; }

bool takeSuspendRequest() {
    if (!suspendRequested) return false;
    suspendRequested = 0;
    return true;
}

const sigset_t* waitSignalMask() { return &originalMask; }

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
