// Signals while the terminal is open: the end signals end a wait and a read
// that blocks, the other signals that would end the program end it through
// the same way out, SIGPIPE and SIGXFSZ are ignored, and a handler that the
// caller set stays its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "files/files.h"
#include "tests/signal_table.h"
#include "tests/terminal/pty_terminal.h"

namespace {

int endStatus(const std::function<void()>& work) {
    try {
        work();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}

TEST(Signals, EveryOtherSignalThatWouldEndTheProgramEndsItsWait) {
    std::signal(SIGALRM, SIG_DFL);  // another test's watchdog may have it
    for (int sig : {SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGIO, SIGSTKFLT, SIGRTMIN,
                    SIGRTMAX}) {
        PtyTerminal pty("xterm-256color");
        raise(sig);
        EXPECT_EQ(endStatus([] { readKey(KeyWait::entry); }), 128 + sig) << "signal " << sig;
    }
}

TEST(Signals, PipeAndFileSizeSignalsAreIgnored) {
    PtyTerminal pty("xterm-256color");
    raise(SIGPIPE);
    raise(SIGXFSZ);
    EXPECT_EQ(readKey(KeyWait::pass), "");
}

void noted(int) {}

TEST(Signals, AHandlerOfTheCallersOwnStays) {
    std::signal(SIGUSR2, noted);
    {
        PtyTerminal pty("xterm-256color");
        raise(SIGUSR2);
        EXPECT_EQ(readKey(KeyWait::pass), "");
    }
    struct sigaction now;
    sigaction(SIGUSR2, nullptr, &now);
    EXPECT_EQ(now.sa_handler, noted);
    std::signal(SIGUSR2, SIG_DFL);
}

// A mission file that is a pipe with a writer that never writes: the read
// blocks until the signal comes, then the program ends as the signal says.
TEST(Signals, AnEndSignalEndsAReadThatBlocks) {
    Watchdog watchdog(20);
    PtyTerminal pty("xterm-256color");
    char dir[] = "/tmp/msnedit-signals-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fifo = std::string(dir) + "/x.msn";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int writer = open(fifo.c_str(), O_RDWR);  // held open, so the read waits
    ASSERT_GE(writer, 0);
    TextInput file;
    ASSERT_EQ(openTextFile(file, fifo), "");
    pthread_t reader = pthread_self();
    std::thread sender([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pthread_kill(reader, SIGTERM);
    });
    std::string line;
    EXPECT_EQ(endStatus([&] { readTextLine(file, line); }), 128 + SIGTERM);
    sender.join();
    closeTextFile(file);
    close(writer);
    unlink(fifo.c_str());
    rmdir(dir);
}

// An end signal that comes while a save is under way: the save completes,
// with no temporary file left, and the program ends at its next wait.
TEST(Signals, ASaveThatASignalMeetsCompletes) {
    PtyTerminal pty("xterm-256color");
    char dir[] = "/tmp/msnedit-signals-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/a.msn";
    raise(SIGTERM);
    EXPECT_EQ(saveTextFile(path, "name = A\r\ntype = normal\r\n"), "");
    // Read back past the file layer, which would end on the waiting signal.
    std::ifstream in(path, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, "name = A\r\ntype = normal\r\n");
    EXPECT_EQ(endStatus([] { readKey(KeyWait::pass); }), 128 + SIGTERM);
    unlink(path.c_str());
    EXPECT_EQ(rmdir(dir), 0) << "something besides the file was left";
}

// Held keys that the terminal sends as bytes nothing can decode, one at a
// time while the wait sleeps: dropped, and the key after them comes.
TEST(Signals, UndecodableBytesOneByOneAreNoHangUp) {
    Watchdog watchdog(30);
    PtyTerminal pty("xterm-256color");
    std::thread typist([&pty] {
        for (int i = 0; i < 300; ++i) {
            pty.type("\xff");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pty.type("k");
    });
    std::string key;
    int status = endStatus([&] { key = readKey(KeyWait::idle); });
    typist.join();
    EXPECT_EQ(status, -1);
    EXPECT_EQ(key, "k");
}

class SignalTable : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTable, EndsAsTheTableSays) {
    std::signal(SIGALRM, SIG_DFL);  // another test's watchdog may have it
    PtyTerminal pty("xterm-256color");
    runSignalCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Terminal, SignalTable, ::testing::ValuesIn(signalCases), signalCaseName);

}  // namespace
