// The file layer's promises (files/files.h), one row each, from the same
// source on every system: run on Linux and under wine, a row that fails on
// one system only is a difference between the layers. Rows named Posix_ hold
// only where POSIX does (symbolic links any user makes, names that differ
// in case side by side); they are labelled posix and left out under wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream is destroyed at the end of the statement, so the bytes are on disk and the
// file closed before the caller goes on. Binary mode keeps "\r\n" and a lone "\n" as written on
// Windows too.
void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry of the current folder, subfolders marked with a "/".
std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
        names.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    // directory_iterator promises no order, so the names are sorted by their bytes before rows
    // compare them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> listing(const std::string& pattern) {
    std::vector<std::string> names;
    // findNextFile takes no pattern: it goes on with the search findFirstFile began, so a second
    // search must not be started inside this loop. An empty name is the end.
    for (std::string name = findFirstFile(pattern); !name.empty(); name = findNextFile()) names.push_back(name);
    return names;
}

std::vector<std::string> lines(const std::string& path) {
    TextInput file;
    std::vector<std::string> read;
    // A failed open gives a line of its own, so that it cannot pass for an empty file, which gives
    // no lines.
    if (!openTextFile(file, path).empty()) return {"(not opened)"};
    for (std::string line; !textFileEnded(file) && readTextLine(file, line);) read.push_back(line);
    closeTextFile(file);
    return read;
}

using Strings = std::vector<std::string>;

struct Promise {
    const char* name;
    // ASSERT_ and GTEST_SKIP leave by a plain return, which is why a row returns void; they end
    // the row, and Holds has nothing after it to run.
    std::function<void()> holds;  // runs in a scratch folder of its own
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Promise.
// Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const Promise& row, std::ostream* out) { *out << row.name; }

class FileContract : public testing::TestWithParam<Promise> {};

// Each name becomes part of a test name, so it must be unique and made of letters, digits and
// underscores only. The lambdas capture nothing: a row builds all it needs in its folder and
// depends on no other row.
const Promise promises[] = {
    // ---- The directory search
    {"ListingGivesOrdinaryFilesSortedWhateverTheirCase",
     [] {
         for (const char* name : {"b.rdl", "A.RDL", "c.Rdl", "x.rdlx", "notes.txt"}) put(name, "x");
         fs::create_directory("dir.rdl");
         // dir.rdl matches the pattern but is a folder, and x.rdlx has a letter too many. The
         // parentheses keep the commas inside the braces from splitting the macro's arguments.
         EXPECT_EQ(listing("*.rdl"), (Strings{"A.RDL", "b.rdl", "c.Rdl"}));
         EXPECT_EQ(listing("?.RDL"), (Strings{"A.RDL", "b.rdl", "c.Rdl"}));
         EXPECT_EQ(listing("*.msn"), Strings{});
         EXPECT_EQ(findNextFile(), "") << "after the last, none";
     }},
    // ---- Case-blind lookup: names in as typed, out as on disk
    {"LookupFindsTheNameOnDiskWhateverTheCase",
     [] {
         fs::create_directory("Sub");
         put("Sub/X.msn", "x");
         put("A.RDL", "x");
         EXPECT_EQ(findFileCaseBlind("a.rdl"), "A.RDL");
         // Both sides are normalised, so the row asks for the right names and not for one spelling
         // of the path, such as a leading "./" or the other separator on Windows.
         EXPECT_EQ(fs::path(findFileCaseBlind("sub/x.MSN")).lexically_normal(),
                   fs::path("Sub/X.msn").lexically_normal());
         EXPECT_EQ(findFileCaseBlind("sub"), "") << "a folder is no file";
         EXPECT_EQ(findAnyCaseBlind("SUB"), "Sub");
         EXPECT_EQ(findDirectoryCaseBlind("SUB"), "Sub");
         EXPECT_EQ(findDirectoryCaseBlind(""), ".");
         EXPECT_EQ(findFileCaseBlind("missing.msn"), "");
         // Taken as a wildcard, a*.rdl would find A.RDL, which is there.
         EXPECT_EQ(findFileCaseBlind("a*.rdl"), "") << "no wildcards in a lookup";
         EXPECT_EQ(findFileCaseBlind(""), "");
     }},
    {"Posix_NamesThatDifferInCaseSideBySideTheExactOneWins",
     [] {
         put("m.msn", "lower");
         // Where names are case-blind this would write over m.msn and leave one file, so the row
         // holds only on POSIX.
         put("M.MSN", "upper");
         EXPECT_EQ(findFileCaseBlind("M.MSN"), "M.MSN");
         EXPECT_EQ(findFileCaseBlind("m.msn"), "m.msn");
     }},
    // ---- Text read line by line
    {"TextLinesEndAtCrLfOrEitherNulsGoCtrlZEnds",
     [] {
         // The length is given because of the NUL in the middle: without it the string would stop
         // after "d", at 8 bytes of 19. The NUL is dropped and joins "d" and "e", the second CR LF
         // in a row gives the empty line, and Ctrl-Z ends the file after "f", so "g" is never
         // read.
         put("t.txt", std::string("a\r\nb\rc\nd\0e\r\n\r\nf\x1ag\r\n", 19));
         EXPECT_EQ(lines("t.txt"), (Strings{"a", "b", "c", "de", "", "f"}));
         put("empty.txt", "");
         EXPECT_EQ(lines("empty.txt"), Strings{});
     }},
    {"TextOpenFailuresAreMessages",
     [] {
         fs::create_directory("d");
         TextInput file;
         EXPECT_EQ(openTextFile(file, "missing.txt"), "Path not found");
         EXPECT_EQ(openTextFile(file, "nowhere/x.txt"), "Path not found");
         EXPECT_EQ(openTextFile(file, "d"), "Permission denied");
         // Each open above failed, so this closes a TextInput that never had a file.
         closeTextFile(file);
     }},
    // ---- Saves: what the name holds after a save, and what is left beside it
    {"SaveReplacesTheFileWholeAndLeavesNothingBeside",
     [] {
         // Longer than what replaces it, so that bytes written over the start without cutting the
         // file would leave a tail to be seen.
         put("m.msn", "old bytes, longer than the new ones\r\n");
         EXPECT_EQ(saveTextFile("m.msn", "new\r\n"), "");
         EXPECT_EQ(bytesOf("m.msn"), "new\r\n");
         EXPECT_EQ(entries(), Strings{"m.msn"});
     }},
    {"SaveGoesToTheFileWhoseNameMatchesWithoutRegardToCase",
     [] {
         fs::create_directory("Sub");
         put("Sub/OLD.MSN", "old");
         EXPECT_EQ(saveTextFile("sub/old.msn", "new"), "");
         EXPECT_EQ(bytesOf("Sub/OLD.MSN"), "new");
         EXPECT_EQ(saveTextFile("SUB/New.msn", "made"), "");
         EXPECT_EQ(bytesOf("Sub/New.msn"), "made") << "a new file takes the name as typed, in the folder as on disk";
         // Only the top folder is listed: a second folder made as "sub" or "SUB" would show here
         // beside Sub.
         EXPECT_EQ(entries(), Strings{"Sub/"});
     }},
    {"SaveKeepsEveryNameOfAFileOfTwo",
     [] {
         put("one.msn", "old bytes, longer than the new\r\n");
         std::error_code error;
         // Two names for one file: a save that put a new file under one.msn alone would leave the
         // old bytes in two.msn. The error code lets a file system without hard links skip the row
         // instead of throwing.
         fs::create_hard_link("one.msn", "two.msn", error);
         if (error) GTEST_SKIP() << "no hard links here";
         EXPECT_EQ(saveTextFile("ONE.MSN", "new\r\n"), "");
         EXPECT_EQ(bytesOf("one.msn"), "new\r\n");
         EXPECT_EQ(bytesOf("two.msn"), "new\r\n");
         EXPECT_EQ(entries(), (Strings{"one.msn", "two.msn"}));
     }},
    {"Posix_SaveThroughALinkWritesTheFileItNames",
     [] {
         fs::create_directory("real");
         put("real/m.msn", "old");
         fs::create_symlink("real/m.msn", "link.msn");
         EXPECT_EQ(saveTextFile("link.msn", "new"), "");
         EXPECT_EQ(bytesOf("real/m.msn"), "new");
         EXPECT_TRUE(fs::is_symlink("link.msn"));
     }},
    {"RefusedSavesLeaveEverythingAsItWas",
     [] {
         put("readonly.msn", "kept");
         fs::permissions("readonly.msn", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
         fs::create_directory("dir.msn");
         // Taken after the set-up, so the comparison below shows any temporary file a refused save
         // left behind. It holds names only; the bytes of readonly.msn are checked apart.
         Strings before = entries();
         EXPECT_EQ(saveTextFile("readonly.msn", "new"), "Permission denied");
         EXPECT_EQ(saveTextFile("dir.msn", "new"), "Permission denied");
         EXPECT_EQ(saveTextFile("missing/x.msn", "new"), "Path not found");
         EXPECT_EQ(saveTextFile("dir.msn/", "new"), "Bad file name") << "a folder and no name";
         // 304 characters, more than the 255 that common file systems allow in one name.
         EXPECT_EQ(saveTextFile(std::string(300, 'x') + ".msn", "new"), "Bad file name");
         EXPECT_EQ(entries(), before);
         EXPECT_EQ(bytesOf("readonly.msn"), "kept");
         // Windows does not delete a read-only file as it does others, and ScratchDir ignores
         // errors when it removes the folder, so the permission is given back first.
         fs::permissions("readonly.msn", fs::perms::owner_write, fs::perm_options::add);
     }},
    {"SaveTellsAChangeOnDiskSinceTheFileWasSeen",
     [] {
         put("m.msn", "first");
         // A fresh record knows nothing of the file, so this first save goes over "first" without
         // a complaint and fills the record in.
         SaveRecord record;
         ASSERT_EQ(saveTextFile("m.msn", "mine", record), "");
         TextInput file;
         ASSERT_EQ(openTextFile(file, "m.msn"), "");
         EXPECT_TRUE(sameIdentity(file.identity, record.identity)) << "the record is the file as saved";
         closeTextFile(file);
         // The length differs from that of "mine" as well as the bytes, so the change need not be
         // told by a time stamp alone.
         put("m.msn", "another program's, longer");
         EXPECT_EQ(saveTextFile("m.msn", "mine again", record), fileChanged);
         EXPECT_EQ(bytesOf("m.msn"), "another program's, longer");
         // What it found is recorded: the second save goes over it.
         EXPECT_EQ(saveTextFile("m.msn", "mine again", record), "");
         EXPECT_EQ(bytesOf("m.msn"), "mine again");
         // A file made where the record saw none is never saved over.
         SaveRecord none;
         // Known, with the rest left at its defaults, means that a look found no file. That
         // differs from the fresh record above, which is not known and stops no save.
         none.identity.known = true;
         EXPECT_EQ(saveTextFile("m.msn", "over", none), fileChanged);
         EXPECT_EQ(bytesOf("m.msn"), "mine again");
     }},
    // ---- Saves cut short: the name always names a whole file
    {"TheNameNamesAFileAtEveryMomentOfASave",
     [] {
         put("m.msn", "old\r\n");
         std::atomic<bool> saving{true};
         std::atomic<int> looks{0}, missing{0};
         // Looks for the name over and over while the saves run. It can only catch a gap it
         // happens to hit, so the message below gives the number of looks with the result.
         std::thread watcher([&] {
             while (saving) {
                 std::error_code ignored;
                 // With an error code nothing is thrown, and an exception leaving the thread would
                 // end the whole program. A look that fails gives false and counts as missing.
                 if (!fs::exists("m.msn", ignored)) ++missing;
                 ++looks;
             }
         });
         for (int save = 0; save < 200; ++save) ASSERT_EQ(saveTextFile("m.msn", "save " + std::to_string(save)), "");
         // Cleared before the join, which would otherwise wait for a loop that never ends.
         saving = false;
         watcher.join();
         EXPECT_EQ(missing, 0) << "of " << looks << " looks";
     }},
    {"TheSweepLeavesTheFileAndWhatItsLoadNames",
     [] {
         put("m.msn", "x");
         ASSERT_EQ(saveTextFile("m.msn", "y"), "");
         removeStaleTemporaryFiles("m.msn");
         EXPECT_EQ(entries(), Strings{"m.msn"});
         EXPECT_EQ(previousContentCopies("m.msn"), Strings{});
         EXPECT_EQ(unfinishedSaves("m.msn"), Strings{}) << "none while the name names a file";
         EXPECT_EQ(unfinishedSaves("new.msn"), Strings{});
     }},
    // ---- New files, folders, errors
    {"WriteNewFileNeverGoesOverAFile",
     [] {
         // A FileError is true when something went wrong, so EXPECT_FALSE here means that the file
         // was made.
         EXPECT_FALSE(writeNewFile("n.msn", "made"));
         EXPECT_EQ(bytesOf("n.msn"), "made");
         FileError taken = writeNewFile("n.msn", "over");
         EXPECT_TRUE(isFileExistsError(taken)) << fileErrorMessage(taken);
         EXPECT_EQ(fileErrorMessage(taken), "File exists");
         EXPECT_EQ(bytesOf("n.msn"), "made");
         fs::create_directory("d");
         EXPECT_TRUE(isFileExistsError(writeNewFile("d", "x"))) << "whatever stands there";
         FileError nowhere = writeNewFile("missing/n.msn", "x");
         EXPECT_FALSE(isFileExistsError(nowhere));
         EXPECT_EQ(fileErrorMessage(nowhere), "Path not found");
         EXPECT_EQ(entries(), (Strings{"d/", "n.msn"}));
     }},
    {"ErrorsAreTheSystemsOwnEachWithItsMessage",
     [] {
         EXPECT_FALSE(FileError{});
         EXPECT_TRUE(isFileExistsError(fileExistsError()));
         EXPECT_FALSE(isFileExistsError(pathNotFoundError()));
         EXPECT_EQ(fileErrorMessage(fileExistsError()), "File exists");
         EXPECT_EQ(fileErrorMessage(pathNotFoundError()), "Path not found");
     }},
    {"FoldersAreMadeAndEnteredWhateverTheCase",
     [] {
         EXPECT_TRUE(makeDirectoryTree("One/Two/Three"));
         EXPECT_TRUE(makeDirectoryTree("One/Two/Three")) << "there already";
         EXPECT_TRUE(fs::is_directory("One/Two/Three"));
         put("file", "x");
         EXPECT_FALSE(makeDirectoryTree("file")) << "a file is no folder";
         // Kept as an absolute path, since a relative one would be looked up from inside One/Two
         // on the way back.
         std::string here = currentDirectory();
         EXPECT_TRUE(pathIsAbsolute(here)) << here;
         EXPECT_TRUE(changeDirectory("one/TWO"));
         EXPECT_EQ(fs::current_path().filename(), "Two");
         EXPECT_FALSE(changeDirectory("missing"));
         // A failed change leaves the current directory where it was.
         EXPECT_EQ(fs::current_path().filename(), "Two");
         EXPECT_TRUE(changeDirectory(here));
     }},
    {"PathsSplitAtTheSeparator",
     [] {
         EXPECT_EQ(fileNameStart("x.msn"), 0u);
         EXPECT_EQ(fileNameStart("dir/x.msn"), 4u);
         // The result is the index just past the last separator; here it equals the length of the
         // path, so the name is empty.
         EXPECT_EQ(fileNameStart("a/b/"), 4u);
         EXPECT_TRUE(pathIsAbsolute("/x"));
         EXPECT_FALSE(pathIsAbsolute("x/y"));
     }},
};

// Gives full names such as Layer/FileContract.Holds/PathsSplitAtTheSeparator, by which a filter
// can pick or leave out rows, those with Posix_ among them.
std::string promiseName(const testing::TestParamInfo<Promise>& info) { return info.param.name; }

}  // namespace

TEST_P(FileContract, Holds) {
    // Made before the row runs and destroyed after it, also when an assertion ends the row early,
    // so the next row starts in an empty folder.
    ScratchDir dir;
    GetParam().holds();
}

INSTANTIATE_TEST_SUITE_P(Layer, FileContract, testing::ValuesIn(promises), promiseName);
