// The Windows file layer, run under wine: names on disk in UTF-16 and in the
// editor in CP437, attributes instead of modes, "\" and drives as
// separators, device names, and saves that replace a file whole.
#include "files/files.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "mission/mission.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

// The editor's bytes for Ω and Ü (code page 437).
const std::string omega = "\xEA";
const std::string umlautU = "\x9A";

std::vector<std::string> searchAll(const std::string& pattern) {
    std::vector<std::string> names;
    for (std::string name = findFirstFile(pattern); !name.empty(); name = findNextFile()) names.push_back(name);
    return names;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void setAttributes(const fs::path& path, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << path.string();
}

// Which file a name stands for: after a replacement, another one.
ULONGLONG fileIndex(const fs::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return known ? (ULONGLONG{info.nFileIndexHigh} << 32 | info.nFileIndexLow) : 0;
}

// Every entry of the directory, as it is spelt on disk, with its bytes.
std::map<std::wstring, std::string> snapshot(const fs::path& dir = ".") {
    std::map<std::wstring, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[e.path().lexically_relative(dir).wstring()] = e.is_directory() ? "(directory)" : readFile(e.path());
    return files;
}

std::vector<std::string> linesOf(const std::string& path) {
    TextInput file;
    EXPECT_EQ(openTextFile(file, path), "");
    std::vector<std::string> lines;
    std::string line;
    while (!textFileEnded(file) && readTextLine(file, line)) lines.push_back(line);
    EXPECT_EQ(file.error, "");
    closeTextFile(file);
    return lines;
}

}  // namespace

// Regular files only, hidden and system ones left out, names as spelt on
// disk; a name with no CP437 spelling is left out too.
TEST(WindowsFiles, Listing) {
    ScratchDir dir;
    for (const wchar_t* name : {L"b.rdl", L"A.RDL", L"\u03A9mega.rdl", L"\u00DCber.rdl", L"hidden.rdl", L"system.rdl",
                                L"\u65E5\u672C.rdl", L"notes.txt"})
        writeFile(name, "x");
    fs::create_directory("dir.rdl");
    setAttributes("hidden.rdl", FILE_ATTRIBUTE_HIDDEN);
    setAttributes("system.rdl", FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(searchAll("*.rdl"),
              (std::vector<std::string>{"A.RDL", "b.rdl", umlautU + "ber.rdl", omega + "mega.rdl"}));
    EXPECT_EQ(searchAll("?.RDL"), (std::vector<std::string>{"A.RDL", "b.rdl"}));
}

TEST(WindowsFiles, CaseBlindLookupGivesTheNameOnDisk) {
    struct Case {
        std::string path;
        std::string found;
    };
    const std::vector<Case> cases = {
        {"a.rdl", "A.RDL"},
        {"A.RDL", "A.RDL"},
        {"sub\\x.msn", "Sub\\X.msn"},
        {"SUB/x.MSN", "Sub\\X.msn"},
        {".\\sub\\..\\Sub\\x.msn", ".\\Sub\\..\\Sub\\X.msn"},
        {omega + "MEGA.RDL", omega + "mega.rdl"},
        {"sub", ""},  // a directory is no file
        {"con.msn", ""},
        {"a*.rdl", ""},  // no wildcards: "*" is no character of a name
        {"missing\\x.msn", ""},
        {"", ""},
    };
    ScratchDir dir;
    fs::create_directory("Sub");
    writeFile("A.RDL", "x");
    writeFile("Sub/X.msn", "x");
    writeFile(L"\u03A9mega.rdl", "x");
    for (const auto& c : cases) EXPECT_EQ(findFileCaseBlind(c.path), c.found) << c.path;
    EXPECT_EQ(findDirectoryCaseBlind("sub"), "Sub");
    EXPECT_EQ(findDirectoryCaseBlind(""), ".");
    // A share's root as typed, where no search could find it (wine has no
    // shares to look below it).
    EXPECT_EQ(findDirectoryCaseBlind("\\\\Server\\Share\\"), "\\\\Server\\Share");
    EXPECT_EQ(findDirectoryCaseBlind("//Server/Share"), "\\\\Server\\Share");
    std::string drive = dir.path().substr(0, 2);  // "C:" or "Z:"
    EXPECT_EQ(findFileCaseBlind(dir.path() + "\\sub\\x.msn"), dir.path() + "\\Sub\\X.msn");
    EXPECT_EQ(findFileCaseBlind(drive + dir.path().substr(2) + "/a.rdl"), dir.path() + "\\A.RDL");
}

// Binary reads: a CR LF is one line end (the C runtime's text mode would
// give the line its CR), and only the file's own Ctrl-Z ends it.
TEST(WindowsFiles, ReadsTheBytesOnDisk) {
    ScratchDir dir;
    writeFile("t.txt", "a\r\nb\r\r\nc\nd\x1a\r\ne");
    EXPECT_EQ(linesOf("t.txt"), (std::vector<std::string>{"a", "b", "", "c", "d"}));
    writeFile(L"\u00DCber.msn", "name = x\r\n");
    EXPECT_EQ(linesOf(umlautU + "BER.msn"), (std::vector<std::string>{"name = x"}));
    fs::create_directory("d");
    TextInput file;
    EXPECT_EQ(openTextFile(file, "missing.txt"), "Path not found");
    EXPECT_EQ(openTextFile(file, "d"), "Permission denied");
    EXPECT_EQ(openTextFile(file, "nul.msn"), "Bad file name");
}

// A save replaces the file whole and leaves nothing beside it; CR LF stays
// CR LF; the name stays as it is spelt on disk, and so do its attributes.
TEST(WindowsFiles, SavesReplaceTheFileAsItIs) {
    struct Case {
        const char* what;
        std::wstring existing;  // "" for none
        DWORD attributes;
        std::string path;
        std::wstring onDisk;
    };
    const std::vector<Case> cases = {
        {"over a file", L"OLD.MSN", FILE_ATTRIBUTE_NORMAL, "OLD.MSN", L"OLD.MSN"},
        {"over a file in other capitals", L"OLD.MSN", FILE_ATTRIBUTE_NORMAL, "old.msn", L"OLD.MSN"},
        {"over a hidden file", L"h.msn", FILE_ATTRIBUTE_HIDDEN, "H.MSN", L"h.msn"},
        {"over an archived file", L"a.msn", FILE_ATTRIBUTE_ARCHIVE, "a.msn", L"a.msn"},
        {"a new file", L"", 0, "New.msn", L"New.msn"},
        {"a new file in a directory", L"", 0, "sub\\n.msn", L"Sub\\n.msn"},
        {"with / in a directory", L"", 0, "SUB/n.msn", L"Sub\\n.msn"},
        {"over a file in a directory", L"Sub\\X.msn", FILE_ATTRIBUTE_NORMAL, "sub/x.msn", L"Sub\\X.msn"},
        {"a new file named with Omega", L"", 0, omega + "mega.msn", L"\u03A9mega.msn"},
        {"over a file named with U umlaut", L"\u00DCber.msn", FILE_ATTRIBUTE_NORMAL, umlautU + "ber.msn",
         L"\u00DCber.msn"},
    };
    const std::string bytes = "name = x\r\n\r\nnum_levels = 1\r\na.rdl\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        fs::create_directory("Sub");
        ULONGLONG before = 0;
        if (!c.existing.empty()) {
            writeFile(c.existing, "previous, and longer than what replaces it\r\n\r\n\r\n\r\n\r\n\r\n");
            setAttributes(c.existing, c.attributes);
            before = fileIndex(c.existing);
        }
        ASSERT_EQ(saveTextFile(c.path, bytes), "");
        // Replaced by a complete new file, not rewritten in place.
        if (before != 0) {
            EXPECT_NE(fileIndex(c.onDisk), before);
        }
        EXPECT_EQ(readFile(c.onDisk), bytes);
        // A new file has ordinary attributes (archive on Windows, none under
        // wine), a replaced one those it had.
        const DWORD ordinary = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE;
        DWORD expected = c.existing.empty() ? 0 : c.attributes & ~ordinary;
        EXPECT_EQ(GetFileAttributesW(c.onDisk.c_str()) & ~ordinary, expected);
        std::map<std::wstring, std::string> files = snapshot();
        files.erase(L"Sub");
        EXPECT_EQ(files.size(), 1u) << "a file beside the saved one";
        EXPECT_EQ(files.count(c.onDisk), 1u);
        // And saved again under the name it is listed by.
        ASSERT_EQ(saveTextFile(c.path, "second\r\n"), "");
        EXPECT_EQ(readFile(c.onDisk), "second\r\n");
    }
}

// What a replaced file was beyond its bytes, as the system shows it: its
// access list (here one of its own, not inherited) and its attributes, the
// same after the save as before. (Its creation time is given too, which
// wine cannot set: it has none of its own on Linux.)
TEST(WindowsFiles, AReplacedFileKeepsItsAccessListAndAttributes) {
    ScratchDir dir;
    writeFile("m.msn", "old\r\n");
    PSECURITY_DESCRIPTOR own = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)(A;;FR;;;BU)", SDDL_REVISION_1,
                                                                     &own, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    GetSecurityDescriptorDacl(own, &present, &list, &defaulted);
    ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(L"m.msn"), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    list, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(own);
    setAttributes("m.msn", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    auto accessList = [] {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        PACL dacl = nullptr;
        wchar_t* text = nullptr;
        if (GetNamedSecurityInfoW(L"m.msn", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                  &descriptor) == ERROR_SUCCESS)
            ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                 &text, nullptr);
        std::wstring shown = text ? text : L"(none)";
        LocalFree(text);
        LocalFree(descriptor);
        return shown;
    };
    std::wstring listBefore = accessList();
    ULONGLONG indexBefore = fileIndex("m.msn");
    ASSERT_EQ(saveTextFile("m.msn", "new\r\n"), "");
    EXPECT_NE(fileIndex("m.msn"), indexBefore) << "not replaced, so nothing to keep";
    EXPECT_EQ(readFile("m.msn"), "new\r\n");
    EXPECT_EQ(accessList(), listBefore);
    EXPECT_EQ(GetFileAttributesW(L"m.msn") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

// A path longer than the 260 characters of old: the program's manifest
// declares it long-path aware, and the layer sets no limit of its own but
// the 255 characters of each name.
TEST(WindowsFiles, APathLongerThan260Characters) {
    ScratchDir dir;
    std::string folder = dir.path();
    for (char letter : {'a', 'b', 'c'}) folder += "\\" + std::string(100, letter);
    ASSERT_TRUE(makeDirectoryTree(folder));
    const std::string path = folder + "\\Long.msn";
    ASSERT_GT(path.size(), 260u);
    ASSERT_EQ(saveTextFile(path, "name = far\r\n"), "");
    EXPECT_EQ(findFileCaseBlind(folder + "\\LONG.MSN"), path);
    EXPECT_EQ(linesOf(path), std::vector<std::string>{"name = far"});
    ASSERT_EQ(saveTextFile(path, "name = again\r\n"), "");
    EXPECT_EQ(linesOf(path), std::vector<std::string>{"name = again"});
    ASSERT_TRUE(changeDirectory(folder));
    EXPECT_EQ(currentDirectory(), folder);
    EXPECT_EQ(findFirstFile("*.msn"), "Long.msn");
    EXPECT_EQ(saveTextFile(folder + "\\" + std::string(256, 'n'), "x"), "Bad file name");
    fs::current_path(dir.path());
}

// Windows' own error codes, each with its message: none read as an errno
// value of the same number (17 is ERROR_NOT_SAME_DEVICE here, EEXIST there;
// 28 ERROR_OUT_OF_PAPER, ENOSPC).
TEST(WindowsFiles, ErrorsAreWindowsOwn) {
    EXPECT_EQ(fileErrorMessage(ERROR_DISK_FULL), "Disk full");
    EXPECT_EQ(fileErrorMessage(ERROR_HANDLE_DISK_FULL), "Disk full");
    EXPECT_EQ(fileErrorMessage(ERROR_FILE_EXISTS), "File exists");
    EXPECT_EQ(fileErrorMessage(ERROR_PATH_NOT_FOUND), "Path not found");
    EXPECT_EQ(fileErrorMessage(ERROR_ACCESS_DENIED), "Permission denied");
    EXPECT_NE(fileErrorMessage(ERROR_NOT_SAME_DEVICE), "File exists");
    EXPECT_FALSE(isFileExistsError(ERROR_NOT_SAME_DEVICE));
    EXPECT_NE(fileErrorMessage(ERROR_OUT_OF_PAPER), "Disk full");
    EXPECT_EQ(fileExistsError().code, static_cast<DWORD>(ERROR_FILE_EXISTS));
}

// A file of two names takes the bytes in place: both names see them.
TEST(WindowsFiles, AFileOfTwoNamesIsWrittenInPlace) {
    ScratchDir dir;
    writeFile("one.msn", "old bytes, longer than the new\r\n");
    if (!CreateHardLinkW(L"two.msn", L"one.msn", nullptr)) GTEST_SKIP() << "no hard links here";
    ASSERT_EQ(saveTextFile("ONE.MSN", "new\r\n"), "");
    EXPECT_EQ(readFile("one.msn"), "new\r\n");
    EXPECT_EQ(readFile("two.msn"), "new\r\n");
    EXPECT_EQ(snapshot().size(), 2u);
}

// Refused saves leave every file as it was and nothing beside it.
TEST(WindowsFiles, RefusedSaves) {
    struct Case {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases = {
        {"READONLY.MSN", "Permission denied"},
        {"dir.msn", "Permission denied"},
        {"missing\\x.msn", "Path not found"},
        {"m.msn\\x.msn", "Path not found"},
        {std::string(300, 'x') + ".msn", "Bad file name"},
    };
    for (const char* name : {"con.msn",
                             "CON",
                             "prn.msn",
                             "Aux.msn",
                             "nul.txt.msn",
                             "com1.msn",
                             "COM9.msn",
                             "lpt1.msn",
                             "lpt9.x.msn",
                             "com\xFD.msn",
                             "con .msn",
                             "sub\\nul.msn",
                             "nul\\x.msn",
                             "a<b.msn",
                             "a>b.msn",
                             "ab:c.msn",
                             "m.msn:stream",
                             "a\"b.msn",
                             "a|b.msn",
                             "a?b.msn",
                             "a*b.msn",
                             "\\"})
        cases.push_back({name, "Bad file name"});
    cases.push_back({std::string("m\0x.msn", 7), "Bad file name"});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        ScratchDir dir;
        writeFile("readonly.msn", "kept\r\n");
        setAttributes("readonly.msn", FILE_ATTRIBUTE_READONLY);
        writeFile("m.msn", "kept\r\n");
        fs::create_directories("Dir.msn");
        fs::create_directories("sub");
        auto before = snapshot();
        EXPECT_EQ(saveTextFile(c.path, "new\r\n"), c.message);
        EXPECT_EQ(snapshot(), before);
        setAttributes("readonly.msn", FILE_ATTRIBUTE_NORMAL);
    }
    // com10 and "console" are no devices.
    ScratchDir dir;
    EXPECT_EQ(saveTextFile("com10.msn", "x"), "");
    EXPECT_EQ(saveTextFile("console.msn", "x"), "");
}

// The editor's own check of a name with nothing after its directory.
TEST(WindowsFiles, ADirectoryWithoutAFileNameIsABadFileName) {
    for (const char* base : {"sub\\", "sub/", "C:", "C:\\", ""}) {
        SCOPED_TRACE(base);
        ScratchDir dir;
        fs::create_directory("sub");
        resetEditor();
        editor.missionFileBase = base;
        std::string message;
        try {
            saveMission();
        } catch (const Failure& failure) {
            message = failure.message;
        }
        EXPECT_EQ(message, "Bad file name");
        EXPECT_EQ(editor.missionFileBase, base);
    }
}

// Started with a mission's whole path, as a double-click gives it, the
// editor lists that folder's levels and saves there; the folder's own
// letter case on disk is kept.
TEST(WindowsFiles, AMissionsPathMakesItsFolderTheCurrentOne) {
    ScratchDir dir;
    fs::create_directory("Levels");
    writeFile("Levels/alpha.rdl", "x");
    writeFile("beta.rdl", "x");
    for (const std::string& path : {dir.path() + "\\levels\\demo.msn", dir.path() + "/Levels/demo"}) {
        SCOPED_TRACE(path);
        fs::current_path(dir.path());
        std::vector<std::string> words = enterMissionFolder({path}, true);
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(fs::current_path().filename(), "Levels");
        resetEditor();
        ASSERT_EQ(runEditor(words[0]), scriptEnded);
        EXPECT_EQ(editor.missionFileBase, "DEMO");
        EXPECT_EQ(editor.catalog[0], "alpha");
        saveMission();
        EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "Levels" / "DEMO.msn"));
        fs::remove(fs::path(dir.path()) / "Levels" / "DEMO.msn");
    }
    // A drive's root, and a folder that is not there: the words stay.
    fs::current_path(dir.path());
    EXPECT_EQ(enterMissionFolder({"nowhere\\demo"}, true), std::vector<std::string>{"nowhere\\demo"});
    EXPECT_EQ(fs::current_path(), fs::path(dir.path()));
    EXPECT_EQ(enterMissionFolder({"C:\\demo"}, true), std::vector<std::string>{"demo"});
    EXPECT_EQ(fs::current_path(), fs::path("C:\\"));
    fs::current_path(dir.path());
}

// A save that runs out of room leaves the file as it was and nothing beside
// it. The room is a small file system of its own, which the script
// tests/windows/full_disk_test.sh mounts and names (as a Linux path: wine
// has it on drive Z:).
TEST(WindowsFiles, AFullDisk) {
    const char* where = std::getenv("MSNEDIT_FULL_DISK");
    if (!where) GTEST_SKIP() << "needs a small file system: tests/windows/full_disk_test.sh";
    std::string dir = std::string("Z:") + where;
    writeFile(dir + "/m.msn", "kept\r\n");
    auto before = snapshot(dir);
    std::string big(256 * 1024, 'x');
    EXPECT_EQ(saveTextFile(dir + "/M.MSN", big), "Disk full");
    EXPECT_EQ(saveTextFile(dir + "\\new.msn", big), "Disk full");
    EXPECT_EQ(snapshot(dir), before);
    // Written in place (a file of two names): the old bytes are put back and
    // their copy removed.
    ASSERT_TRUE(CreateHardLinkW(fs::path(dir + "/two.msn").c_str(), fs::path(dir + "/m.msn").c_str(), nullptr));
    before = snapshot(dir);
    EXPECT_EQ(saveTextFile(dir + "/M.MSN", big), "Disk full");
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_TRUE(previousContentCopies(dir + "/m.msn").empty());
}
