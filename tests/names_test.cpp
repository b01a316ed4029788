// Names on disk and names in the editor are one name: the catalogue, a name
// typed with F3, the command line and the document name reach the same
// files, under a UTF-8 locale (converted) and under C (the bytes as they are).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "core/options.h"
#include "files/files.h"
#include "files/posix.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

// What an F3 typed héllo, a command line héllo, and names that fit the code
// page or not become in one locale.
struct LocaleNames {
    const char* locale;
    std::vector<std::string> listed;  // été, naïve, 日本 and a lone 0xFF byte as the catalogue shows them
    std::string typedHello;           // héllo as the terminal's keys give it
    std::string heldHello;            // the command line's héllo as the editor holds it
    bool japaneseHeld;                // 日本 on the command line is a name
};

const LocaleNames locales[] = {
    {"C.UTF-8", {"na\x8bve", "\x82t\x82"}, "h\x82llo", "H\x82LLO", false},
    {"C",
     {"na\xc3\xafve", "\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac", "\xff"},
     "h\xc3\xa9llo",
     "H\xc3\xa9LLO",
     true},
};

void PrintTo(const LocaleNames& names, std::ostream* out) { *out << names.locale; }

class Names : public testing::TestWithParam<LocaleNames> {
   protected:
    void SetUp() override { setNameLocale(GetParam().locale); }
    void TearDown() override { setNameLocale("C"); }
};

std::vector<std::string> directory() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(Names, TheCatalogueShowsTheNamesThatTheCodePageHas) {
    ScratchDir dir;
    for (const char* name : {"\xc3\xa9t\xc3\xa9.rdl", "na\xc3\xafve.RDL", "\xe6\x97\xa5\xe6\x9c\xac.rdl", "\xff.rdl"})
        dir.write(name, "");
    resetEditor();
    runEditor();
    std::vector<std::string> listed;
    for (int i = 0; editor.catalog[i] != "Level01"; ++i) listed.push_back(editor.catalog[i]);
    std::vector<std::string> expected = GetParam().listed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(screenText(7, 7, 5), (expected[0] + "     ").substr(0, 5));
}

// F3 héllo, then msnedit héllo: the same file, loaded, saved over by F2, and
// named so in the file box, and as on disk in the document name (the
// window's title).
TEST_P(Names, F3AndTheCommandLineReachTheSameFile) {
    const LocaleNames& names = GetParam();
    ScratchDir dir;
    resetEditor();
    headlessKey("n");
    headlessKeys("Typed\r");
    headlessKey(keys::f3);
    headlessKeys(names.typedHello + "\r");
    ASSERT_EQ(runEditor(), scriptEnded);
    EXPECT_EQ(directory(), (std::vector<std::string>{"h\xc3\xa9llo.msn"}));

    resetEditor();
    headlessKey(keys::f2);
    ASSERT_EQ(runEditor("h\xc3\xa9llo"), scriptEnded);
    EXPECT_EQ(editor.missionFileBase, names.heldHello);
    EXPECT_EQ(editor.missionName, "Typed");
    EXPECT_NE(screenRow(2).find("File:  " + names.heldHello + " "), std::string::npos) << screenRow(2);
    // The document name is the file as it is spelt on disk.
    std::string onDisk = names.heldHello;
    for (char& ch : onDisk)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    EXPECT_EQ(documentName(), onDisk + ".msn");
    EXPECT_EQ(directory(), (std::vector<std::string>{"h\xc3\xa9llo.msn"}));  // F2 replaced it
}

// A command-line name that the code page lacks cannot be held: the start-up
// report says so, as for a mission that cannot be read.
TEST_P(Names, ACommandLineNameWithoutACodePageFormIsABadFileName) {
    ScratchDir dir;
    for (const char* word : {"\xe6\x97\xa5\xe6\x9c\xac", "caf\xff"}) {
        resetEditor();
        headlessKey("x");
        int status = runEditor(word);
        bool held = GetParam().japaneseHeld;
        EXPECT_EQ(status, held ? scriptEnded : 1) << word;
        if (!held) {
            EXPECT_EQ(screenText(1, 1, 13), "Bad file name") << word;
        }
    }
    EXPECT_TRUE(directory().empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, Names, testing::ValuesIn(locales),
                         [](const testing::TestParamInfo<LocaleNames>& info) {
                             return std::string(info.param.locale) == "C" ? "C" : "Utf8";
                         });

// The conversion itself, both ways: every byte of the code page has one
// character and back; the system's names that have none are no names.
TEST(NameConversion, BothWaysUnderUtf8) {
    setNameLocale("C.UTF-8");
    for (int byte = 1; byte < 256; ++byte) {
        std::string name(1, static_cast<char>(byte)), system, back;
        ASSERT_TRUE(systemName(name, system)) << byte;
        ASSERT_TRUE(editorName(system, back)) << byte;
        EXPECT_EQ(back, name) << byte;
    }
    const std::pair<std::string, std::string> cases[] = {
        {"\xc3\xa9t\xc3\xa9", "\x82t\x82"},
        {"\x1b[1m", ""},  // a control code is no name's
        {"\x01", ""},
        {"\x7f", ""},
        {"\xe2\x95\x94", "\xc9"},  // a box corner
        {"\xe2\x98\xba", "\x01"},  // the picture of byte 1 is byte 1, as the screen shows it
        {"\xe2\x8c\x82", "\x7f"},  // and the house is 127
        {"\xe2\x82\xac", ""},      // not in the code page
        {"\xc3", ""},              // cut short
        {"\xed\xa0\x80", ""},      // a surrogate
        {"\xc0\xae", ""},          // overlong
        {"\x82", ""},              // code page 437 on disk is not UTF-8
    };
    for (const auto& [system, name] : cases) {
        std::string held = "stale";
        EXPECT_EQ(editorName(system, held), !name.empty()) << system;
        EXPECT_EQ(held, name) << system;
    }
    std::string system;
    EXPECT_TRUE(systemName("x\x01y\x7f", system));
    EXPECT_EQ(system, "x\xe2\x98\xbay\xe2\x8c\x82");
    EXPECT_FALSE(systemName(std::string("x\0y", 3), system));  // no name holds a NUL
    setNameLocale("C");
    std::string held;
    EXPECT_TRUE(editorName("\x82\xff", held));
    EXPECT_EQ(held, "\x82\xff");
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// café☺ on disk under UTF-8, and as the editor holds it.
const std::string cafeOnDisk = "caf\xc3\xa9\xe2\x98\xba";
const std::string cafeHeld = "caf\x82\x01";
const std::string cyrillicShown(6, '?');
const std::string cyrillic = "\xd0\x9c\xd0\xb8\xd1\x81\xd1\x81\xd0\xb8\xd0\xb8";  // Миссии

bool isFile(const std::string& path) { return fs::is_regular_file(fs::path(path)); }

// One function of the file layer, run in a scratch folder under a UTF-8
// locale: "" when the name crossed its edge both ways, else what went wrong.
struct LayerCase {
    const char* name;
    std::string (*run)(const ScratchDir& dir);
};

std::string check(bool ok, const std::string& what) { return ok ? "" : what; }

const LayerCase layerCases[] = {
    {"FindFirstFile",
     [](const ScratchDir& dir) {
         dir.write(cafeOnDisk + ".rdl", "");
         return check(findFirstFile("*.RDL") == cafeHeld + ".rdl" && findNextFile().empty(), "not listed as held");
     }},
    {"FindFileCaseBlind",
     [](const ScratchDir& dir) {
         fs::create_directory(cyrillic);
         dir.write(cafeOnDisk + ".msn", "");
         dir.write(cyrillic + "/" + cafeOnDisk + ".msn", "");
         std::string here = findFileCaseBlind("CAF\x82\x01.MSN");
         std::string there = findFileCaseBlind(dir.path() + "/" + cyrillic, "CAF\x82\x01.MSN");
         return check(here == cafeHeld + ".msn" && there == cafeHeld + ".msn", "found " + here + ", " + there);
     }},
    {"FindAnyCaseBlind",
     [](const ScratchDir& dir) {
         fs::create_directory(cafeOnDisk);
         fs::create_directory(cyrillic);
         fs::create_directory(cyrillic + "/" + cafeOnDisk);
         return check(findAnyCaseBlind("CAF\x82\x01") == cafeHeld &&
                          findAnyCaseBlind(dir.path() + "/" + cyrillic, "CAF\x82\x01") == cafeHeld,
                      "not found");
     }},
    {"FindDirectoryCaseBlind",
     [](const ScratchDir&) {
         fs::create_directories(cafeOnDisk + "/inner");
         return check(findDirectoryCaseBlind("CAF\x82\x01/INNER") == cafeHeld + "/inner", "not found");
     }},
    {"OpenTextFile",
     [](const ScratchDir& dir) {
         dir.write(cafeOnDisk + ".msn", "line\r\n");
         TextInput file;
         std::string message = openTextFile(file, cafeHeld + ".msn");
         std::string line;
         bool read = message.empty() && readTextLine(file, line) && line == "line";
         closeTextFile(file);
         return check(read, "open: " + message);
     }},
    {"SaveTextFile",
     [](const ScratchDir& dir) {
         std::string message = saveTextFile(cafeHeld + ".msn", "new");
         if (!message.empty()) return message;
         message = saveTextFile("CAF\x82\x01.msn", "again");  // over the same file
         return check(message.empty() && dir.read(cafeOnDisk + ".msn") == "again" && directory().size() == 1,
                      "saved: " + message);
     }},
    {"PreviousContentCopies",
     [](const ScratchDir& dir) {
         fs::create_directory(cyrillic);
         std::string mission = cyrillic + "/" + cafeOnDisk + ".msn";
         dir.write(mission, "");
         struct stat st;
         stat(mission.c_str(), &st);
         std::string copy = ".msnedit-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-1-0.old";
         dir.write(cyrillic + "/" + copy, "old");
         // In the mission's folder, the system's, its name is the editor's; the
         // copy is shown as a message shows a path.
         fs::current_path(cyrillic);
         std::vector<std::string> copies = previousContentCopies(cafeHeld + ".msn");
         std::string here = fs::canonical(dir.path()).string();
         return check(copies == std::vector<std::string>{here + "/" + cyrillicShown + "/" + copy},
                      "copies: " + testing::PrintToString(copies));
     }},
    {"RemoveStaleTemporaryFiles",
     [](const ScratchDir& dir) {
         fs::create_directory(cafeOnDisk);
         dir.write(cafeOnDisk + "/.msnedit-1-0.tmp", "");
         removeStaleTemporaryFiles(cafeHeld + "/x.msn");
         return check(!fs::exists(cafeOnDisk + "/.msnedit-1-0.tmp"), "not removed");
     }},
    {"WriteNewFile",
     [](const ScratchDir& dir) {
         FileError here = writeNewFile(cafeHeld + ".save.msn", "a");
         fs::create_directory(cyrillic);
         FileError there = writeNewFile(dir.path() + "/" + cyrillic, cafeHeld + ".save.msn", "b");
         FileError again = writeNewFile(dir.path() + "/" + cyrillic, cafeHeld + ".save.msn", "c");
         return check(!here && !there && isFileExistsError(again) && dir.read(cafeOnDisk + ".save.msn") == "a" &&
                          dir.read(cyrillic + "/" + cafeOnDisk + ".save.msn") == "b",
                      "written: " + std::to_string(here.code) + " " + std::to_string(there.code) + " " +
                          std::to_string(again.code));
     }},
    {"MakeDirectoryTree",
     [](const ScratchDir& dir) {
         std::string folder = dir.path() + "/" + cyrillic + "/" + cafeOnDisk;
         return check(makeDirectoryTree(folder) && fs::is_directory(folder), "not made");
     }},
    {"ChangeDirectory",
     [](const ScratchDir& dir) {
         fs::create_directory(cyrillic);
         bool changed = changeDirectory(dir.path() + "/" + cyrillic);
         return check(changed && currentDirectory() == fs::canonical(dir.path()).string() + "/" + cyrillic,
                      "now in " + currentDirectory());
     }},
    {"StateFolder",
     [](const ScratchDir& dir) {
         std::string state = dir.path() + "/" + cyrillic;
         setenv("XDG_STATE_HOME", state.c_str(), 1);
         bool same = stateFolder() == state + "/msnedit/";
         unsetenv("XDG_STATE_HOME");
         return check(same, "not as the system spells it");
     }},
    {"ShownPath",
     [](const ScratchDir& dir) {
         fs::create_directory(cyrillic);
         fs::current_path(cyrillic);
         std::string here = fs::canonical(dir.path()).string();
         return check(shownSystemPath("/x/" + cyrillic + "/" + cafeOnDisk) == "/x/" + cyrillicShown + "/" + cafeHeld &&
                          shownPath("", cafeHeld) == here + "/" + cyrillicShown + "/" + cafeHeld &&
                          shownPath("/x/" + cyrillic + "/", cafeHeld) == "/x/" + cyrillicShown + "/" + cafeHeld &&
                          shownPath("/x", "/y/" + cafeHeld) == "/y/" + cafeHeld,
                      "shown: " + shownPath("", cafeHeld));
     }},
};

void PrintTo(const LayerCase& layerCase, std::ostream* out) { *out << layerCase.name; }

class FileLayerNames : public testing::TestWithParam<LayerCase> {
   protected:
    void SetUp() override { setNameLocale("C.UTF-8"); }
    void TearDown() override { setNameLocale("C"); }
};

TEST_P(FileLayerNames, CrossTheEdgeConverted) {
    ScratchDir dir;
    EXPECT_EQ(GetParam().run(dir), "");
}

INSTANTIATE_TEST_SUITE_P(Functions, FileLayerNames, testing::ValuesIn(layerCases),
                         [](const testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

// The pictures of the control bytes are names: ☺.rdl is listed as the byte
// the screen draws as ☺, msnedit x☺y opens x☺y.msn, and a name on disk with
// a real control code in it has no name in the editor.
TEST(PictureNames, ListedOpenedAndSaved) {
    setNameLocale("C.UTF-8");
    ScratchDir dir;
    dir.write("\xe2\x98\xba.rdl", "");   // ☺
    dir.write("a\xe2\x8c\x82.rdl", "");  // a⌂
    dir.write("\x01.rdl", "");           // a real control code
    dir.write("x\x1b[1m.rdl", "");
    // The pictures of a tab, a line feed, a carriage return and a Ctrl-Z
    // would be those bytes in a mission file: the catalogue leaves them out.
    for (const char* picture : {"\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\xaa", "\xe2\x86\x92"})
        dir.write(std::string("p") + picture + ".rdl", "");
    dir.write("x\xe2\x98\xbay.msn", "name = Smile\r\n");
    resetEditor();
    headlessKey("n");
    headlessKeys("Saved\r");
    headlessKey(keys::f2);
    EXPECT_EQ(runEditor("x\xe2\x98\xbay"), scriptEnded);
    setNameLocale("C");
    EXPECT_EQ(editor.catalog[0], "\x01");
    EXPECT_EQ(editor.catalog[1], "a\x7f");
    EXPECT_EQ(editor.catalog[2], "Level01");
    EXPECT_EQ(editor.missionFileBase, "X\x01Y");
    EXPECT_EQ(dir.read("x\xe2\x98\xbay.msn").substr(0, 14), "name = Saved\r\n");
    EXPECT_EQ(directory().size(), 9u);  // saved over the same file
}

// A mission in a folder whose name has letters outside the code page, named
// by its full path as a shell or a file manager gives it: the editor works
// in that folder, holds only the mission's name, and its recovery file goes
// there and is named by a message as a window title shows a path.
struct Folder {
    const char* label;
    const char* name;
    const char* shown;
};

void PrintTo(const Folder& folder, std::ostream* out) { *out << folder.label; }

const Folder folders[] = {
    {"Cyrillic", "\xd0\x9c\xd0\xb8\xd1\x81\xd1\x81\xd0\xb8\xd0\xb8", "??????"},  // Миссии
    {"Greek", "\xce\x91\xcf\x80\xce\xbf\xcf\x83\xcf\x84\xce\xbf\xce\xbb\xce\xad\xcf\x82",
     "?\xe3?\xe5\xe7????"},  // Αποστολές: π, σ and τ are the code page's
    {"Japanese", "\xe3\x83\x9f\xe3\x83\x83\xe3\x82\xb7\xe3\x83\xa7\xe3\x83\xb3", "?????"},  // ミッション
};

class MissionFolder : public testing::TestWithParam<Folder> {
   protected:
    void SetUp() override { setNameLocale("C.UTF-8"); }
    void TearDown() override {
        setNameLocale("C");
        unsetenv("XDG_STATE_HOME");
    }
};

TEST_P(MissionFolder, OpenedByItsFullPathAndRecoveredThere) {
    const Folder& folder = GetParam();
    ScratchDir dir;
    std::string place = fs::canonical(dir.path()).string() + "/" + folder.name;
    std::string shownPlace = fs::canonical(dir.path()).string() + "/" + folder.shown;
    fs::create_directory(folder.name);
    dir.write(std::string(folder.name) + "/alpha.rdl", "");
    dir.write(std::string(folder.name) + "/caf\xc3\xa9.msn", "name = Here\r\n");
    fs::create_directory("elsewhere");
    fs::current_path("elsewhere");

    std::vector<std::string> words = enterMissionFolder({place + "/caf\xc3\xa9.msn"}, false);
    ASSERT_EQ(words, std::vector<std::string>{"caf\xc3\xa9.msn"});
    EXPECT_EQ(currentDirectory(), place);
    resetEditor();
    headlessKey("n");
    headlessKeys("Changed\r");
    headlessEnd(129);
    EXPECT_EQ(runEditor(words[0]), 129);
    EXPECT_EQ(editor.catalog[0], "alpha");
    EXPECT_EQ(editor.missionFileBase, "CAF\x82");
    std::string lines = finishEditor(129);
    // On disk as the system spells café, named as the mission is spelt
    // there; the message as the screen shows it.
    EXPECT_NE(dir.read(std::string(folder.name) + "/caf\xc3\xa9.save.msn").find("name = Changed\r\n"),
              std::string::npos);
    EXPECT_EQ(lines, "msnedit: unsaved changes written to " + terminalText(shownPlace + "/caf\x82.save.msn") + "\n");

    // The next run names it.
    resetEditor();
    EXPECT_EQ(runEditor("caf\xc3\xa9"), scriptEnded);
    EXPECT_EQ(editor.missionName, "Here");
    const std::string deleteIt = "; delete it once you have what it holds";
    EXPECT_EQ(finishEditor(scriptEnded),
              "msnedit: caf\xc3\xa9.save.msn holds unsaved changes of an earlier run" + deleteIt + "\n");
    EXPECT_EQ(documentNote(), "caf\x82.save.msn holds unsaved changes of an earlier run" + deleteIt);
}

// Where the mission's folder takes no file (here: it is not there), the
// recovery file goes to the state folder, itself a path of the system's.
TEST_P(MissionFolder, RecoveredInTheStateFolder) {
    const Folder& folder = GetParam();
    ScratchDir dir;
    std::string state = fs::canonical(dir.path()).string() + "/" + folder.name;
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    resetEditor();
    headlessKey("f");
    headlessKeys("nowhere/caf\x82\r");
    headlessEnd(143);
    EXPECT_EQ(runEditor(), 143);
    std::string lines = finishEditor(143);
    EXPECT_TRUE(isFile(state + "/msnedit/caf\xc3\xa9.save.msn")) << lines;
    std::string shown = fs::canonical(dir.path()).string() + "/" + folder.shown + "/msnedit/caf\x82.save.msn";
    EXPECT_EQ(lines, "msnedit: unsaved changes written to " + terminalText(shown) + "\n");
    resetEditor();
    EXPECT_EQ(runEditor("nowhere/caf\xc3\xa9"), scriptEnded);
    EXPECT_EQ(finishEditor(scriptEnded), "msnedit: " + terminalText(shown) +
                                             " holds unsaved changes of an earlier run; delete it once you have "
                                             "what it holds\n");
}

INSTANTIATE_TEST_SUITE_P(Scripts, MissionFolder, testing::ValuesIn(folders),
                         [](const testing::TestParamInfo<Folder>& info) { return std::string(info.param.label); });

// The terminal works where it was started while the editor's names spell the
// mission's folder: the catalogue is that folder's, the path stays as typed.
TEST(MissionFolderInTheTerminal, ASpeltFolderStaysAPathOfTheName) {
    setNameLocale("C.UTF-8");
    ScratchDir dir;
    std::string here = currentDirectory();
    fs::create_directory("sub");
    dir.write("sub/demo.msn", "name = There\r\n");
    dir.write("home.rdl", "");
    EXPECT_EQ(enterMissionFolder({"sub/demo.msn"}, false), std::vector<std::string>{"sub/demo.msn"});
    EXPECT_EQ(currentDirectory(), here);
    resetEditor();
    EXPECT_EQ(runEditor("sub/demo.msn"), scriptEnded);
    EXPECT_EQ(editor.catalog[0], "home");
    EXPECT_EQ(editor.missionFileBase, "SUB/DEMO");
    EXPECT_EQ(editor.missionName, "There");
    // The window works in the mission's folder.
    EXPECT_EQ(enterMissionFolder({"sub/demo.msn"}, true), std::vector<std::string>{"demo.msn"});
    EXPECT_EQ(currentDirectory(), here + "/sub");
    setNameLocale("C");
}

}  // namespace
