// Times full-screen programs' starts in a pseudo-terminal of 80 x 25: the
// keys that end a program are waiting before it starts, so each run is its
// start, its first screen, the keys read and its exit. The programs take
// turns run by run, so that a change in the machine's load falls on all of
// them alike. For each it prints the median of the runs' wall times (from
// fork to the reaped exit), of their CPU times (user and system, as wait4
// reports them) and of their page faults, and the bytes it wrote; the first
// program's median wall time is subtracted from the others' ("above").
// Usage: startup_pty RUNS NAME KEYS PROGRAM [ARGUMENTS...] [-- NAME KEYS PROGRAM [ARGUMENTS...]]...
//   (KEYS may be "")
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Run {
    double wall = 0, cpu = 0;  // milliseconds
    long faults = 0, bytes = 0;
};

double milliseconds(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

Run runOnce(const char* keys, char** argv) {
    Run run;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    auto start = std::chrono::steady_clock::now();
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (child == 0) {
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    size_t length = std::strlen(keys);
    if (length && write(master, keys, length) != ssize_t(length)) std::perror("write");
    char buffer[65536];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            run.bytes += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EIO: the program has closed the terminal
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: status %d\n", argv[0], status);
        std::exit(1);
    }
    run.wall = std::chrono::duration<double, std::milli>(end - start).count();
    run.cpu = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    run.faults = usage.ru_minflt + usage.ru_majflt;
    return run;
}

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

struct Program {
    const char* name;
    const char* keys;
    std::vector<char*> argv;
    std::vector<double> wall, cpu;
    std::vector<long> faults;
    long bytes = 0;
};

int main(int argc, char** argv) {
    std::vector<Program> programs;
    for (int i = 2; i < argc;) {
        if (argc - i < 3) {
            std::fprintf(stderr,
                         "usage: startup_pty RUNS NAME KEYS PROGRAM [ARGUMENTS...] [-- NAME KEYS PROGRAM ...]\n");
            return 2;
        }
        Program program{argv[i], argv[i + 1], {}, {}, {}, {}};
        for (i += 2; i < argc && std::strcmp(argv[i], "--") != 0; ++i) program.argv.push_back(argv[i]);
        program.argv.push_back(nullptr);
        programs.push_back(std::move(program));
        if (i < argc) ++i;
    }
    if (argc < 2 || programs.empty()) {
        std::fprintf(stderr, "usage: startup_pty RUNS NAME KEYS PROGRAM [ARGUMENTS...] [-- NAME KEYS PROGRAM ...]\n");
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[1]));
    for (auto& program : programs) runOnce(program.keys, program.argv.data());  // warms the caches
    for (int i = 0; i < runs; ++i)
        for (auto& program : programs) {
            Run run = runOnce(program.keys, program.argv.data());
            program.wall.push_back(run.wall);
            program.cpu.push_back(run.cpu);
            program.faults.push_back(run.faults);
            program.bytes = run.bytes;
        }
    double base = median(programs.front().wall);
    for (auto& program : programs)
        std::printf("%-22s wall %6.3f ms (above %6.3f)  cpu %6.3f ms  faults %4ld  (%d runs, %ld bytes)\n",
                    program.name, median(program.wall), median(program.wall) - base, median(program.cpu),
                    median(program.faults), runs, program.bytes);
}
