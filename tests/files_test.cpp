// The file layer: the directory search, case-blind lookup, the DOS line
// rules and the safe replacement of a file.
#include "files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <vector>

#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] std::vector<std::string> searchAll(const std::string& pattern) {
    std::vector<std::string> names;
    for (std::string name = findFirstFile(pattern); !name.empty(); name = findNextFile()) names.push_back(name);
    return names;
}

void makeDirectories(const std::string& path) { fs::create_directories(path); }

std::vector<std::string> linesOf(const std::string& bytes) {
    ScratchDir dir;
    dir.write("t.txt", bytes);
    TextInput file;
    EXPECT_EQ(openTextFile(file, "t.txt"), "");
    std::vector<std::string> lines;
    std::string line;
    while (!textFileEnded(file) && readTextLine(file, line)) lines.push_back(line);
    EXPECT_EQ(file.error, "");
    closeTextFile(file);
    return lines;
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Start-up holds the folders' listings: every answer must be the same.
class HeldOrRead : public ::testing::TestWithParam<bool> {
   protected:
    void SetUp() override { holdFolderListings(GetParam()); }
    void TearDown() override { holdFolderListings(false); }
};
std::string heldOrRead(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Held" : "ReadEachTime"; }

}  // namespace

using Listing = HeldOrRead;

#ifndef _WIN32  // symbolic links
TEST_P(Listing, OrdinaryVisibleFilesSortedWithoutRegardToCase) {
    ScratchDir dir;
    for (const char* name : {"b.rdl", "A.RDL", "c.Rdl", "x.rdlx", "rdl", "notes.txt", ".hidden.rdl", "z.rdl.bak"})
        dir.write(name, "x");
    makeDirectories("x.rdl");
    symlink("b.rdl", "link.rdl");
    symlink("x.rdl", "dirlink.rdl");
    symlink("missing", "dangling.rdl");
    EXPECT_EQ(searchAll("*.rdl"), (std::vector<std::string>{"A.RDL", "b.rdl", "c.Rdl", "link.rdl"}));
    EXPECT_EQ(searchAll("?.RDL"), (std::vector<std::string>{"A.RDL", "b.rdl", "c.Rdl"}));
    EXPECT_EQ(searchAll("*"), (std::vector<std::string>{"A.RDL", "b.rdl", "c.Rdl", "link.rdl", "notes.txt", "rdl",
                                                        "x.rdlx", "z.rdl.bak"}));
    EXPECT_EQ(findNextFile(), "");  // and stays at the end
}
#endif

TEST_P(Listing, NothingToFind) {
    ScratchDir dir;
    makeDirectories("only.rdl");
    EXPECT_EQ(findFirstFile("*.rdl"), "");
    EXPECT_EQ(findNextFile(), "");
}
INSTANTIATE_TEST_SUITE_P(Listings, Listing, ::testing::Bool(), heldOrRead);

#ifndef _WIN32  // names that differ only in case, links
using CaseBlindLookup = HeldOrRead;
TEST_P(CaseBlindLookup, Table) {
    struct Case {
        std::string path;
        std::string found;
    };
    const std::vector<Case> cases = {
        {"a/B/c.msn", "A/b/C.MSN"},
        {"A/b/C.MSN", "A/b/C.MSN"},
        {"./a/./B/../b/C.msn", "./A/./b/../b/C.MSN"},
        {"a//b/c.msn", "A/b/C.MSN"},
        {"exact.msn", "exact.msn"},  // the exact name wins over EXACT.MSN
        {"EXACT.MSN", "EXACT.MSN"},
        {"Exact.msn", "EXACT.MSN"},  // otherwise the first match in byte order
        {"star*.msn", "STAR*.MSN"},  // wildcards are ordinary characters
        {"st?r*.msn", ""},
        {"*.msn", ""},
        {"dir.msn", ""},  // a directory is no file
        {"a/B/", ""},
        {"missing/c.msn", ""},
        {"exact.msn/x", ""},
        {"file.msn", "FILE.msn"},
        {"link.msn", "LINK.MSN"},  // a link to a file counts as the file
        {"", ""},
        {std::string("exa\0ct.msn", 10), ""},
    };
    ScratchDir dir;
    makeDirectories("A/b");
    makeDirectories("DIR.MSN");
    for (const char* name : {"A/b/C.MSN", "exact.msn", "EXACT.MSN", "Exact.MSN2", "STAR*.MSN", "FILE.msn"})
        dir.write(name, "x");
    symlink("FILE.msn", "LINK.MSN");
    for (const auto& c : cases) EXPECT_EQ(findFileCaseBlind(c.path), c.found) << c.path;
    std::string absolute = dir.path() + "/a/B/c.msn";
    EXPECT_EQ(findFileCaseBlind(absolute), dir.path() + "/A/b/C.MSN");
    EXPECT_EQ(findDirectoryCaseBlind("a/B"), "A/b");
    EXPECT_EQ(findDirectoryCaseBlind(""), ".");
    EXPECT_EQ(findDirectoryCaseBlind("a/x"), "");
}
INSTANTIATE_TEST_SUITE_P(Listings, CaseBlindLookup, ::testing::Bool(), heldOrRead);
#endif

TEST(TextLines, LineRules) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    using L = std::vector<std::string>;
    const std::vector<Case> cases = {
        {"", L{}},
        {"a", L{"a"}},
        {"a\r\nb\r\n", L{"a", "b"}},
        {"a\rb\r", L{"a", "b"}},    // CR alone ends a line
        {"a\r\n\r\n", L{"a", ""}},  // no extra line after the last end
        {"\r\n", L{""}},
        {"a\nb\nc\n", L{"a", "b", "c"}},  // LF alone ends a line too
        {"a\n\nb", L{"a", "", "b"}},
        {"a\n\rb\n\r", L{"a", "", "b", ""}},      // LF CR is two line ends
        {"a\r\nb\nc\rd", L{"a", "b", "c", "d"}},  // mixed
        {"a\n\r\nb\r", L{"a", "", "b"}},
        {"a\r\n\nb", L{"a", "", "b"}},  // only one LF belongs to a CR
        {"a\r\r\nb", L{"a", "", "b"}},
        {std::string("a\0b\r\0\nc\0", 8), L{"ab", "c"}},  // NULs dropped, even inside CR LF
        {std::string("a\r\n\0\0", 5), L{"a"}},            // trailing NULs make no line
        {"a\r\nb\x1a\r\nc", L{"a", "b"}},                 // Ctrl-Z ends the file
        {"\x1a"
         "a\r\n",
         L{}},
        {"a\r\n\x1a", L{"a"}},
        {std::string("a\r\0\0\nb", 6), L{"a", "b"}},  // "right after" looks past NULs
        {std::string("a\0\nb", 4), L{"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST(TextLines, LongLinesAcrossBufferBoundaries) {
    std::string big(200'000, 'x');
    std::string bytes = big + "\r" + std::string(65535, 'y') + "\r\n" + "z";
    auto lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], big);
    EXPECT_EQ(lines[1], std::string(65535, 'y'));
    EXPECT_EQ(lines[2], "z");
}

// A long line of a regular file is held at its size, not at the next
// doubling: its length is looked up first, NULs left out.
TEST(TextLines, ALongLineTakesItsSizeOnce) {
    ScratchDir dir;
    std::string line(5'000'000, 'x');
    std::string bytes;
    for (size_t at = 0; at < line.size(); at += 100'000) bytes += line.substr(at, 100'000) + std::string(3, '\0');
    dir.write("t.txt", bytes + "\r\nnext");
    TextInput file;
    ASSERT_EQ(openTextFile(file, "t.txt"), "");
    std::string read;
    ASSERT_TRUE(readTextLine(file, read));
    EXPECT_EQ(read, line);
    EXPECT_LE(read.capacity(), line.size() + 64 * 1024);
    ASSERT_TRUE(readTextLine(file, read));
    EXPECT_EQ(read, "next");
    closeTextFile(file);
}

TEST(TextLines, OpeningAndReadingFailuresAreReported) {
    ScratchDir dir;
    makeDirectories("d");
    TextInput file;
    EXPECT_EQ(openTextFile(file, "missing.txt"), "Path not found");
    EXPECT_EQ(openTextFile(file, "d"), "Permission denied");
    EXPECT_EQ(file.fd, -1);
}

TEST(SaveText, ReplacesKeepingNameModeAndNoTemporaryFile) {
    ScratchDir dir;
    makeDirectories("Sub");
    dir.write("Sub/OLD.MSN", "previous");
    chmod("Sub/OLD.MSN", 0640);
    ASSERT_EQ(saveTextFile("sub/old.msn", "one\r\n\r\n"), "");
    EXPECT_EQ(dir.read("Sub/OLD.MSN"), "one\r\n\r\n");
    struct stat st;
    ASSERT_EQ(stat("Sub/OLD.MSN", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries("Sub"), (std::vector<std::string>{"OLD.MSN"}));
}

#ifndef _WIN32  // the umask, symbolic links
TEST(SaveText, NewFileTakesTheNameAsGivenAndTheUmask) {
    ScratchDir dir;
    makeDirectories("Sub");
    mode_t old = umask(022);
    EXPECT_EQ(saveTextFile("SUB/New.msn", ""), "");
    umask(old);
    struct stat st;
    ASSERT_EQ(stat("Sub/New.msn", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(entries("Sub"), (std::vector<std::string>{"New.msn"}));
}

// A link stays a link: the file it names takes the bytes, also when that
// file does not exist yet.
TEST(SaveText, ThroughALinkTheFileItNamesIsSaved) {
    ScratchDir dir;
    makeDirectories("real");
    dir.write("real/a.msn", "old");
    symlink("real/a.msn", "LINK.MSN");
    symlink("real/new.msn", "dangling.msn");
    symlink("LINK.MSN", "chain.msn");
    for (const char* name : {"LINK.MSN", "dangling.msn", "chain.msn"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(saveTextFile(name, name), "");
        EXPECT_EQ(dir.read(name), name);
        EXPECT_EQ(entries("."), (std::vector<std::string>{"LINK.MSN", "chain.msn", "dangling.msn", "real"}));
    }
    EXPECT_TRUE(fs::is_symlink("LINK.MSN"));
    EXPECT_EQ(dir.read("real/a.msn"), "chain.msn");
    EXPECT_EQ(dir.read("real/new.msn"), "dangling.msn");
}

// A temporary file is stale when no save holds its lock, whatever its name
// says; a copy of previous content is never swept.
using StaleFiles = HeldOrRead;
TEST_P(StaleFiles, TemporaryFilesAreToldByTheirLocks) {
    ScratchDir dir;
    setenv("XDG_STATE_HOME", (dir.path() + "/state").c_str(), 1);
    for (const char* name : {"m.msn", ".msnedit-1-0.tmp", ".msnedit-2-0.tmp", ".msnedit-1-2-3-0.old"})
        dir.write(name, "x");
    int held = open(".msnedit-2-0.tmp", O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    removeStaleTemporaryFiles("m.msn");
    EXPECT_EQ(entries("."), (std::vector<std::string>{".msnedit-1-2-3-0.old", ".msnedit-2-0.tmp", "m.msn"}));
    close(held);
    removeStaleTemporaryFiles("m.msn");
    EXPECT_EQ(entries("."), (std::vector<std::string>{".msnedit-1-2-3-0.old", "m.msn"}));
    // Nor do look-ups find what was removed.
    EXPECT_EQ(findAnyCaseBlind(".msnedit-2-0.tmp"), "");
    EXPECT_EQ(findFileCaseBlind("M.MSN"), "m.msn");
    unsetenv("XDG_STATE_HOME");
}
INSTANTIATE_TEST_SUITE_P(Listings, StaleFiles, ::testing::Bool(), heldOrRead);
#endif
