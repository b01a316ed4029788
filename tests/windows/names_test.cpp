// Folders and names on Windows, run under wine: a folder is the system's
// (UTF-16 on disk, UTF-8 in the program's text), whatever its letters; only
// the names the editor holds are code page 437, the pictures of bytes 1-31
// and 127 among them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "core/options.h"
#include "files/files.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's text of a path on disk (UTF-8).
std::string utf8(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

struct Folder {
    const char* label;
    const wchar_t* name;
    const char* shown;  // as a message shows it
};

void PrintTo(const Folder& folder, std::ostream* out) { *out << folder.label; }

const Folder folders[] = {
    {"Cyrillic", L"\u041c\u0438\u0441\u0441\u0438\u0438", "??????"},                             // Миссии
    {"Greek", L"\u0391\u03c0\u03bf\u03c3\u03c4\u03bf\u03bb\u03ad\u03c2", "?\xe3?\xe5\xe7????"},  // Αποστολές
    {"Japanese", L"\u30df\u30c3\u30b7\u30e7\u30f3", "?????"},                                    // ミッション
};

class WindowsFolder : public testing::TestWithParam<Folder> {
   protected:
    void TearDown() override { _wputenv_s(L"LOCALAPPDATA", saved.c_str()); }
    std::wstring saved = _wgetenv(L"LOCALAPPDATA") ? _wgetenv(L"LOCALAPPDATA") : L"";
};

// Opened by its whole path, as a double-click gives it: the editor works in
// the folder, and its recovery file goes there, named by the message with
// "\" between the folders.
TEST_P(WindowsFolder, OpenedByItsPathAndRecoveredThere) {
    const Folder& folder = GetParam();
    ScratchDir dir;
    fs::path place = fs::path(dir.path()) / folder.name;
    fs::create_directory(place);
    writeFile(place / "alpha.rdl", "");
    writeFile(place / L"caf\u00e9.msn", "name = Here\r\n");
    std::vector<std::string> words = enterMissionFolder({utf8(place / L"caf\u00e9.msn")}, true);
    ASSERT_EQ(words, std::vector<std::string>{"caf\xc3\xa9.msn"});
    EXPECT_EQ(fs::current_path(), place);
    EXPECT_EQ(currentDirectory(), utf8(place));
    resetEditor();
    headlessKey("n");
    headlessKeys("Changed\r");
    headlessEnd(129);
    EXPECT_EQ(runEditor(words[0]), 129);
    EXPECT_EQ(editor.catalog[0], "alpha");
    EXPECT_EQ(editor.missionFileBase, "CAF\x82");
    std::string lines = finishEditor(129);
    // Named as the mission is spelt on disk.
    EXPECT_NE(readFile(place / L"caf\u00e9.save.msn").find("name = Changed\r\n"), std::string::npos) << lines;
    std::string shown = dir.path() + "\\" + folder.shown + "\\caf\x82.save.msn";
    EXPECT_EQ(lines, "msnedit: unsaved changes written to " + terminalText(shown) + "\n");

    resetEditor();
    EXPECT_EQ(runEditor(words[0]), scriptEnded);
    EXPECT_EQ(editor.missionName, "Here");
    EXPECT_EQ(finishEditor(scriptEnded),
              "msnedit: caf\xc3\xa9.save.msn holds unsaved changes of an earlier run; "
              "delete it once you have what it holds\n");
    fs::current_path(dir.path());
}

// Where the mission's folder takes no file (here: it is not there), the
// recovery file goes to %LOCALAPPDATA%\msnedit, whatever the user's name.
TEST_P(WindowsFolder, RecoveredInTheStateFolder) {
    const Folder& folder = GetParam();
    ScratchDir dir;
    fs::path local = fs::path(dir.path()) / folder.name / "AppData";
    fs::create_directories(local);
    _wputenv_s(L"LOCALAPPDATA", local.c_str());
    EXPECT_EQ(stateFolder(), utf8(local) + "\\msnedit\\");
    resetEditor();
    headlessKey("f");
    headlessKeys("nowhere\\caf\x82\r");
    headlessEnd(143);
    EXPECT_EQ(runEditor(), 143);
    std::string lines = finishEditor(143);
    EXPECT_TRUE(fs::is_regular_file(local / "msnedit" / L"caf\u00e9.save.msn")) << lines;
    std::string shown = dir.path() + "\\" + folder.shown + "\\AppData\\msnedit\\caf\x82.save.msn";
    EXPECT_EQ(lines, "msnedit: unsaved changes written to " + terminalText(shown) + "\n");
    resetEditor();
    EXPECT_EQ(runEditor("nowhere\\caf\xc3\xa9"), scriptEnded);
    EXPECT_EQ(finishEditor(scriptEnded), "msnedit: " + terminalText(shown) +
                                             " holds unsaved changes of an earlier run; delete it once you have "
                                             "what it holds\n");
}

// The folder functions of the file layer take the system's spelling.
TEST_P(WindowsFolder, FolderFunctionsTakeTheSystemsSpelling) {
    const Folder& folder = GetParam();
    ScratchDir dir;
    fs::path place = fs::path(dir.path()) / folder.name / L"\u00e9t\u00e9";
    ASSERT_TRUE(makeDirectoryTree(utf8(place)));
    EXPECT_TRUE(fs::is_directory(place));
    EXPECT_FALSE(writeNewFile(utf8(place), "\x82t\x82\x01.msn", "x"));
    EXPECT_EQ(readFile(place / L"\u00e9t\u00e9\u263a.msn"), "x");
    EXPECT_TRUE(isFileExistsError(writeNewFile(utf8(place), "\x82T\x82\x01.MSN", "y")));
    EXPECT_EQ(findFileCaseBlind(utf8(place), "\x82T\x82\x01.MSN"), "\x82t\x82\x01.msn");
    EXPECT_EQ(findAnyCaseBlind(utf8(place.parent_path()), "\x82T\x82"), "\x82t\x82");
    ASSERT_TRUE(changeDirectory(utf8(place)));
    EXPECT_EQ(fs::current_path(), place);
    EXPECT_EQ(shownPath("", "x"), dir.path() + "\\" + folder.shown + "\\\x82t\x82\\x");
    fs::current_path(dir.path());
}

INSTANTIATE_TEST_SUITE_P(Scripts, WindowsFolder, testing::ValuesIn(folders),
                         [](const testing::TestParamInfo<Folder>& info) { return std::string(info.param.label); });

// ☺.rdl is listed as the byte the screen draws as ☺, msnedit x☺y opens
// x☺y.msn, and a name with a real control code (where wine makes one) has no
// name in the editor.
TEST(WindowsPictureNames, ListedOpenedAndSaved) {
    ScratchDir dir;
    writeFile(L"\u263a.rdl", "");
    writeFile(L"a\u2302.rdl", "");
    writeFile(L"x\u263ay.msn", "name = Smile\r\n");
    // The pictures of a tab, a line feed, a carriage return and a Ctrl-Z
    // would be those bytes in a mission file: the catalogue leaves them out.
    for (const wchar_t* picture : {L"p\u25cb.rdl", L"p\u25d9.rdl", L"p\u266a.rdl", L"p\u2192.rdl"})
        writeFile(picture, "");
    HANDLE control = CreateFileW(L"\x01.rdl", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (control != INVALID_HANDLE_VALUE) CloseHandle(control);
    resetEditor();
    headlessKey("n");
    headlessKeys("Saved\r");
    headlessKey(keys::f2);
    EXPECT_EQ(runEditor("x\xe2\x98\xbay"), scriptEnded);
    EXPECT_EQ(editor.catalog[0], "\x01");
    EXPECT_EQ(editor.catalog[1], "a\x7f");
    EXPECT_EQ(editor.catalog[2], "Level01");
    EXPECT_EQ(editor.missionFileBase, "X\x01Y");
    EXPECT_EQ(readFile(L"x\u263ay.msn").substr(0, 14), "name = Saved\r\n");
}

}  // namespace
