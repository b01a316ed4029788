// Preloaded into the editor by the tests: the first blocking open of the
// file MSNEDIT_DELAY_PATH (a named pipe, which then waits for a writer), or
// the first read of it, waits MSNEDIT_DELAY_SECONDS (1.5 by default) before
// it begins, whatever signals come meanwhile, and marks the start of the
// wait by making the file MSNEDIT_DELAY_MARK. The read then blocks as a
// read of a slow device does, until a signal cuts it short. It widens the moment
// between the editor's last look at its end signal and the call that the
// signal is to cut short from a few instructions to a time a test can hit.
// MSNEDIT_DELAY_CALL says which call: "open" or "read".
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

bool delayed = false;

bool delays(const char* call) {
    const char* which = std::getenv("MSNEDIT_DELAY_CALL");
    return !delayed && which && std::strcmp(which, call) == 0;
}

void waitTheWhile() {
    delayed = true;
    int saved = errno;
    if (const char* mark = std::getenv("MSNEDIT_DELAY_MARK")) {
        using Open = int (*)(const char*, int, ...);
        int fd = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"))(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
    }
    const char* given = std::getenv("MSNEDIT_DELAY_SECONDS");
    double seconds = given ? std::atof(given) : 1.5;
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += static_cast<time_t>(seconds);
    until.tv_nsec += static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9);
    if (until.tv_nsec >= 1000000000L) until.tv_sec += 1, until.tv_nsec -= 1000000000L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    errno = saved;
}

// Whether this is the pipe the test named.
bool isTheOne(const struct stat& st) {
    const char* path = std::getenv("MSNEDIT_DELAY_PATH");
    struct stat named;
    return path && stat(path, &named) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino;
}

bool isTheFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && isTheOne(st);
}

bool isTheFile(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && isTheOne(st);
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int openDelayed(const char* name, const char* path, int flags, mode_t mode) {
    if (delays("open") && !(flags & O_NONBLOCK) && isTheFile(path)) waitTheWhile();
    return next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

// A read that blocks after the wait: of a pipe whose writer never writes.
ssize_t readDelayed(int fd, void* into, size_t size) {
    auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (!delays("read") || !isTheFile(fd)) return real(fd, into, size);
    waitTheWhile();
    static int never[2] = {-1, -1};
    if (never[0] < 0 && pipe(never) != 0) return real(fd, into, size);
    return real(never[0], into, size);
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

// The read that fortified builds call; declared by no header.
ssize_t __read_chk(int fd, void* into, size_t size, size_t room);

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openDelayed("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openDelayed("open64", path, flags, mode);
}

ssize_t read(int fd, void* into, size_t size) { return readDelayed(fd, into, size); }

ssize_t __read_chk(int fd, void* into, size_t size, size_t) { return readDelayed(fd, into, size); }
}
