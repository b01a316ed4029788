// Names on disk and names in the editor are one name: the catalogue, a name
// typed with F3, the command line and the document name reach the same
// files, under a UTF-8 locale (converted) and under C (the bytes as they are).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "files/files.h"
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
// named so in the file box and the document name (the window's title).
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
    EXPECT_EQ(documentName(), names.heldHello + ".msn");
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
        {"\x1b[1m", "\x1b[1m"},    // control codes are ASCII
        {"\xe2\x95\x94", "\xc9"},  // a box corner
        {"\xe2\x98\xba", ""},      // the picture of byte 1 is not byte 1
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
    setNameLocale("C");
    std::string held;
    EXPECT_TRUE(editorName("\x82\xff", held));
    EXPECT_EQ(held, "\x82\xff");
}

}  // namespace
