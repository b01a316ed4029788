// The mission file reader: the grammar, the numbers, the file name rule and
// the lookup of the file.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/editor_state.h"
#include "mission/mission.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

// The title that stays when a file has no name line. Cases that expect an untouched title compare
// with it.
const std::string welcome = "Welcome to Vornacle by Pelmora v1.1.";

// The state that start-up leaves before it loads a mission.
void freshMission(const std::string& base) {
    // The cases share one global editor, so what the case before left in the lists and counts must
    // be gone before the start values go in.
    resetEditor();
    editor.listCapacity = listSize - 1;
    editor.versionSuffix = " v1.1";
    // Title and type are set before the load because loadMission changes them only when the file
    // has a line for them.
    editor.missionName = welcome;
    editor.missionType = "Normal";
    editor.missionFileBase = base;
}

// Builds head and then count lines numbered from 0, with tail between the extension and the line
// end: a tail of ",9" gives "L0.rdl,9", "L1.rdl,9" and so on. The number in a name tells which
// line ended up in which slot.
std::string numbered(const std::string& head, int count, const std::string& tail = "") {
    std::string bytes = head;
    for (int i = 0; i < count; ++i) bytes += 'L' + std::to_string(i) + ".rdl" + tail + "\r\n";
    return bytes;
}

using Slots = std::vector<std::string>;
using Secrets = std::vector<std::pair<std::string, int16_t>>;

// One file and the mission expected from it. The defaults are the state that freshMission leaves,
// so a case with nothing but bytes expects a file that changes nothing. The table fills the fields
// by position, so a new field belongs at the end.
struct ReadCase {
    const char* what;
    std::string bytes;
    std::string name = welcome;
    std::string type = "Normal";
    int16_t numLevels = 0;
    int16_t numSecrets = 0;
    // The leading slots only; the test expects the slots past the end of this list, and of
    // secrets, to be empty.
    Slots levels = {};
    Secrets secrets = {};
};

}  // namespace

// Loads each file through loadMission and compares the whole mission. A level name is the line up
// to a tab or ";", without outer blanks and without its last four characters, whatever these are:
// "delta" gives "d" and "abc" gives "". A secret's name ends at the comma instead and keeps
// leading blanks.
TEST(MissionReader, Grammar) {
    const std::string longName(100'000, 'n');
    // A line inside a counted run is still looked at as a key line. In "overlapping runs",
    // "num_secrets = 2" fills level slot 0 as "num_secrets" and also starts the secrets; "x.rdl,5"
    // is then level slot 1, cut to "x.r", and secret slot 0, "x" from 5. A count line starts again
    // at slot 0 and leaves the slots it does not reach, so "c" replaces "a" while "b" stays.
    const std::vector<ReadCase> cases = {
        {"canonical",
         "name = Test Run\r\ntype = normal\r\nnum_levels = 3\r\nalpha.rdl\r\nbeta.rdl\r\ngamma.rdl\r\n"
         "num_secrets = 1\r\ndelta.rdl,2\r\n;This MSN file was created\r\n",
         "Test Run",
         "normal",
         3,
         1,
         {"alpha", "beta", "gamma"},
         {{"delta", 2}}},
        {"empty file", ""},
        {"comments only", ";one\r\n;two\r\n\r\n"},
        {"byte-order mark skipped at the start", "\xEF\xBB\xBFname = x\r\n\xEF\xBB\xBFtype = y\r\n", "x"},
        {"name with blanks", "Name = Big One\r\n", "Big One"},
        {"name without blanks", "name=x\r\n", "x"},
        {"later = belong to the value", "name = a = b ; c\r\n", "a = b"},
        {"tab before =", "name\t= x\r\n", ""},
        {"; before =", "name; = x\r\n", ""},
        {"no =", "NAME\r\n", ""},
        {"key must start the line", " name = x\r\n"},
        {"only the key's letters count", "NAMES = x\r\ntypex=anarchy\r\n", "x", "anarchy"},
        {"last name line wins", "name = a\r\nname = b\r\n", "b"},
        {"tab ends the type", "type = anarchy\tx\r\n", welcome, "anarchy"},
        {"level lines",
         "num_levels = 4\r\nalpha.rdl ; first level\r\n  beta.rdl\r\ngamma.rdl\tx\r\ndelta\r\n",
         welcome,
         "Normal",
         4,
         0,
         {"alpha", "beta", "gamma", "d"}},
        {"short level lines give empty names", "num_levels = 4\r\n\r\n;a.rdl\r\nabc\r\n  ab  \r\n", welcome, "Normal",
         4},
        {"count 2.5", "num_levels = 2.5\r\na.rdl\r\nb.rdl\r\nc.rdl\r\n", welcome, "Normal", 2, 0, {"a", "b"}},
        {"count 3.5", "num_levels = 3.5\r\n", welcome, "Normal", 4},
        {"count 1 2", "num_levels = 1 2\r\n", welcome, "Normal", 12},
        {"count x", "num_levels = x\r\na.rdl\r\n", welcome, "Normal", 0},
        {"count -1", "num_levels = -1\r\na.rdl\r\n", welcome, "Normal", -1},
        {"key letters then anything", "NUM_LEVELSX=3\r\na.rdl\r\n", welcome, "Normal", 3, 0, {"a"}},
        {"count line without = announces the count again",
         "num_levels = 2\r\na.rdl\r\nb.rdl\r\nnum_level=5\r\nnum_levels\r\nc.rdl\r\n",
         welcome,
         "Normal",
         2,
         0,
         {"c", "b"}},
        {"count line inside the level lines",
         "num_levels = 3\r\nalpha.rdl\r\nbeta.rdl\r\nnum_secrets = 1\r\ndelta.rdl,2\r\n",
         welcome,
         "Normal",
         3,
         1,
         {"alpha", "beta", "num_secrets"},
         {{"delta", 2}}},
        {"key line as a level line", "num_levels = 1\r\ntype = anarchy\r\n", welcome, "anarchy", 1, 0, {"type = ana"}},
        {"level named NAMEX", "num_levels = 1\r\nNAMEX.rdl\r\n", "", "Normal", 1, 0, {"NAMEX"}},
        {"secret lines",
         "num_secrets = 3\r\nno comma\r\n  delta.rdl,2\r\ndelta.rdl, 2 ; from two\r\n",
         welcome,
         "Normal",
         0,
         3,
         {},
         {{"", 0}, {"  delta", 2}, {"delta", 2}}},
        {"secret comma in the first four positions",
         "num_secrets = 3\r\nab,3\r\n.rdl,4\r\nx.rdl,-7\r\n",
         welcome,
         "Normal",
         0,
         3,
         {},
         {{"", 3}, {"", 4}, {"x", -7}}},
        {"secret name keeps ; and blanks",
         "num_secrets = 1\r\n;a b.rdl,1\r\n",
         welcome,
         "Normal",
         0,
         1,
         {},
         {{";a b", 1}}},
        {"overlapping runs",
         "num_levels = 2\r\nnum_secrets = 2\r\nx.rdl,5\r\ny.rdl,6\r\n",
         welcome,
         "Normal",
         2,
         2,
         {"num_secrets", "x.r"},
         {{"x", 5}, {"y", 6}}},
        {"count restarts at slot 0",
         "num_levels = 3\r\na.rdl\r\nb.rdl\r\nc.rdl\r\nnum_levels = 1\r\nz.rdl\r\n",
         welcome,
         "Normal",
         1,
         0,
         {"z", "b", "c"}},
        {"restart empties with a short line",
         "num_levels = 2\r\na.rdl\r\nb.rdl\r\nnum_levels = 1\r\n\r\n",
         welcome,
         "Normal",
         1,
         0,
         {"", "b"}},
        {"surplus lines dropped", "num_levels = 1\r\na.rdl\r\nb.rdl\r\nname = late\r\n", "late", "Normal", 1, 0, {"a"}},
        {"Ctrl-Z ends the file", "name = a\r\n\x1aname = b\r\n", "a"},
        {"NUL bytes dropped", std::string("na\0me = x\0y\r\n", 13), "xy"},
        {"LF-only file",
         "name = a\ntype = b\nnum_levels = 2\nx.rdl\ny.rdl\nnum_secrets = 1\nz.rdl,2\n",
         "a",
         "b",
         2,
         1,
         {"x", "y"},
         {{"z", 2}}},
        {"mixed line ends",
         "name = a\r\ntype = b\nnum_levels = 3\rx.rdl\r\ny.rdl\nz.rdl\r",
         "a",
         "b",
         3,
         0,
         {"x", "y", "z"}},
        // LF CR is two line ends: the empty line between takes a counted slot.
        {"LF CR", "name = a\n\rnum_levels = 2\n\rx.rdl\n\r", "a", "Normal", 2, 0, {"", "x"}},
        {"CR-only file", "name = a\rtype = b\rnum_levels = 1\rc.rdl", "a", "b", 1, 0, {"c"}},
        {"long line read whole", "num_levels = 1\r\n" + longName + ".rdl\r\n", welcome, "Normal", 1, 0, {longName}},
        {"count past the lists", numbered("num_levels = 300\r\n", 300) + "name = after\r\n", "after", "Normal", 300, 0,
         [] {
             // The count stays 300 though the lists hold listSize names. The surplus lines are
             // used up without being stored, and the name line after them is still read.
             Slots s;
             for (int i = 0; i < listSize; ++i) s.push_back('L' + std::to_string(i));
             return s;
         }()},
        {"secret count past the lists",
         numbered("num_secrets = 257\r\n", 257, ",9"),
         welcome,
         "Normal",
         0,
         257,
         {},
         [] {
             // The same for secrets: the count stays 257, and each slot of the list has the 9 that
             // numbered was given as tail.
             Secrets s;
             for (int i = 0; i < listSize; ++i) s.push_back({'L' + std::to_string(i), 9});
             return s;
         }()},
        {"huge count saturates", "num_levels = 99999\r\na.rdl\r\nname = x\r\n", "x", "Normal", 32767, 0, {"a", "name"}},
        {"negative secret count", "num_secrets = -5\r\nd.rdl,1\r\n", welcome, "Normal", 0, -5},
        {"byte-order mark before a count", "\xEF\xBB\xBFnum_levels = 1\r\na.rdl\r\n", welcome, "Normal", 1, 0, {"a"}},
        {"byte-order mark after the start is text", "\r\n\xEF\xBB\xBFname = x\r\n"},
        {"byte-order mark twice: the second is text", "\xEF\xBB\xBF\xEF\xBB\xBFname = x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("m.msn", c.bytes);
        // The order matters: the file must be there and the start values set before loadMission,
        // which takes its file name from missionFileBase.
        freshMission("m");
        loadMission();
        EXPECT_EQ(editor.missionName, c.name);
        EXPECT_EQ(editor.missionType, c.type);
        EXPECT_EQ(editor.numLevels, c.numLevels);
        EXPECT_EQ(editor.numSecrets, c.numSecrets);
        // Goes over all listSize slots and not just the listed ones, so that a name written past
        // the expected end is noticed too.
        for (int i = 0; i < listSize; ++i) {
            EXPECT_EQ(editor.missionLevels[i], i < int(c.levels.size()) ? c.levels[i] : "") << "level " << i;
            auto secret = i < int(c.secrets.size()) ? c.secrets[i] : std::pair<std::string, int16_t>{"", 0};
            EXPECT_EQ(editor.secretLevels[i], secret.first) << "secret " << i;
            EXPECT_EQ(editor.secretFrom[i], secret.second) << "from " << i;
        }
    }
}

// 32767 is the largest int16_t. The two runs overlap: the num_secrets line is the first level
// line, so the levels are one line behind the secrets.
TEST(MissionReader, FullCountOf32767LinesLoads) {
    ScratchDir dir;
    dir.write("m.msn", numbered("num_levels = 32767\r\nnum_secrets = 32767\r\n", 32767, ",1"));
    freshMission("m");
    loadMission();
    EXPECT_EQ(editor.numLevels, 32767);
    EXPECT_EQ(editor.numSecrets, 32767);
    // "num_secrets = 32767" without its last four characters.
    EXPECT_EQ(editor.missionLevels[0], "num_secrets = 3");
    EXPECT_EQ(editor.missionLevels[255], "L254.r");
    // The secrets begin one line later, so slot and line number agree, and the name is cut at the
    // comma before the extension goes.
    EXPECT_EQ(editor.secretLevels[255], "L255");
}

// Halves round to the even neighbour (2.5 gives 2, 3.5 gives 4), after the exponent is applied:
// 45d-1 is 4.5 and gives 4. Values beyond int16_t stop at its ends, hexadecimal ones too, so
// &HFFFF is 32767 and not -1. Blanks between decimal digits are passed over, while in "&H1 0" the
// blank ends the number. Without a letter, "&" means octal: &17 is 15, and &18 stops before the 8.
TEST(MissionReader, NumberTable) {
    // The long entry with 100000 zeros is worth 0.1, as its exponent nearly cancels the zeros; it
    // must come out as 0 and not saturate on the exponent alone.
    const std::vector<std::pair<std::string, int16_t>> cases = {
        {"2.5", 2},
        {"3.5", 4},
        {"-2", -2},
        {"1 2", 12},
        {"3 ; comment", 3},
        {"", 0},
        {"x", 0},
        {" +7", 7},
        {"- 5", -5},
        {"\t\r\n4", 4},
        {"0.5", 0},
        {"1.5", 2},
        {"-2.5", -2},
        {"-3.5", -4},
        {"2.5000001", 3},
        {"2.4999", 2},
        {".6", 1},
        {"5.", 5},
        {".", 0},
        {"1.2.3", 1},
        {"007", 7},
        {"0.05", 0},
        {"0.51", 1},
        {"1e2", 100},
        {"1D2", 100},
        {"1E+2", 100},
        {"1 e 2", 100},
        {"15E-1", 2},
        {"25e-1", 2},
        {"45d-1", 4},
        {"0.0045e3", 4},
        {"1.23456e4", 12346},
        {"1E", 1},
        {"1E-", 1},
        {"E5", 0},
        {"-0", 0},
        {"++5", 0},
        {"1-2", 1},
        {"12abc", 12},
        {"1,2", 1},
        {"32767", 32767},
        {"32768", 32767},
        {"-32768", -32768},
        {"-32769", -32768},
        {"32767.5", 32767},
        {"-32768.5", -32768},
        {"99999999999999999999", 32767},
        {"-1e99999999999", -32768},
        {"1e-99999999", 0},
        {"0." + std::string(100000, '0') + "1e100000", 0},
        {"&H10", 16},
        {"&hff", 255},
        {"&HfF", 255},
        {"&HFFFF", 32767},
        {"&O17", 15},
        {"&o17", 15},
        {"&17", 15},
        {"&18", 1},
        {"&9", 0},
        {"&H", 0},
        {"& H10", 0},
        {"  \t\n&H1F", 31},
        {"\r&H10", 0},
        {"&H1 0", 1},
        {"-&H10", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(readNumber(text), value) << '"' << text << '"';
}

// The last four characters go if the first of them is a dot, whatever the others are: "a.b.c" ends
// in ".b.c" and becomes "a", while "MISSION.MS" ends in "N.MS" and stays whole.
TEST(MissionReader, ExtensionRule) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MISSION.MSN", "MISSION"},
        {"MISSION.TXT", "MISSION"},
        {"AB.C", "AB.C"},
        {"MISSION.MS", "MISSION.MS"},
        {"MISSION", "MISSION"},
        {".msn", ""},
        {"a.b.c", "a"},
        {"abc", "abc"},
    };
    for (const auto& [base, stripped] : cases) {
        // missionFileBase is both input and result, as stripMissionExtension changes it in place.
        editor.missionFileBase = base;
        stripMissionExtension();
        EXPECT_EQ(editor.missionFileBase, stripped) << base;
    }
}

TEST(MissionReader, FindsTheFileWithoutRegardToCase) {
    struct Case {
        std::string base;
        std::string loadedFrom;  // "" when nothing loads
        // The base loses an extension but does not take over the spelling found on disk: MYMISSION
        // stays so although mymission.msn was loaded.
        std::string baseAfter;
    };
    // Directories in the path are matched without regard to case as well. "AB.C" has no extension
    // by the four-character rule, so ".msn" is added to the whole of it. "*" stands for itself.
    const std::vector<Case> cases = {
        {"MYMISSION", "mymission.msn", "MYMISSION"},
        {"mymission.txt", "mymission.msn", "mymission"},
        {"SUB/DEEP/X", "Sub/deep/x.MSN", "SUB/DEEP/X"},
        {"AB.C", "ab.c.msn", "AB.C"},
        {"wild*", "WILD*.msn", "wild*"},
        {"wil?", "", "wil?"},
        {"NOSUCH", "", "NOSUCH"},
        {"folder", "", "folder"},  // a directory named folder.msn
    };
    ScratchDir dir;
    std::filesystem::create_directories("Sub/deep");
    // Matches the base "folder" by name, but being a directory it must not be loaded.
    std::filesystem::create_directories("FOLDER.MSN");
    // Each file has its own path as its title, so missionName shows afterwards which file was
    // read.
    for (const char* name : {"mymission.msn", "Sub/deep/x.MSN", "ab.c.msn", "WILD*.msn"})
        dir.write(name, std::string("name = ") + name + "\r\n");
    for (const auto& c : cases) {
        freshMission(c.base);
        loadMission();
        EXPECT_EQ(editor.missionName, c.loadedFrom.empty() ? welcome : c.loadedFrom) << c.base;
        EXPECT_EQ(editor.missionFileBase, c.baseAfter);
    }
}

TEST(MissionReader, CommandLineNameIsUpperCasedAndStillFound) {
    ScratchDir dir;
    dir.write("mymission.msn", "name = From disk\r\nnum_levels = 1\r\nalpha.rdl\r\n");
    resetEditor();
    // No keys are queued, so the run loads the mission and then ends with scriptEnded instead of
    // the 0 that Q gives.
    EXPECT_EQ(runEditor("mymission"), scriptEnded);
    EXPECT_EQ(editor.missionFileBase, "MYMISSION");
    EXPECT_EQ(editor.missionName, "From disk");
    EXPECT_EQ(editor.missionLevels[0], "alpha");
}

TEST(MissionReader, F1WithoutAFileKeepsTitleAndTypeAndEmptiesTheLists) {
    ScratchDir dir;
    // Sets title, type and both lists, so that what F1 clears can be told from what it keeps.
    dir.write("one.msn", "name = One\r\ntype = anarchy\r\nnum_levels = 1\r\na.rdl\r\nnum_secrets = 1\r\ns.rdl,4\r\n");
    resetEditor();
    // The keys are queued before runEditor, which reads them once "one" is loaded.
    headlessKey(keys::f1);
    headlessKeys("nothing\r");
    EXPECT_EQ(runEditor("one"), scriptEnded);
    // A name typed at F1 keeps its case, unlike one from the command line.
    EXPECT_EQ(editor.missionFileBase, "nothing");
    EXPECT_EQ(editor.missionName, "One");
    EXPECT_EQ(editor.missionType, "anarchy");
    EXPECT_EQ(editor.numLevels, 0);
    EXPECT_EQ(editor.numSecrets, 0);
    EXPECT_EQ(editor.missionLevels[0], "");
    EXPECT_EQ(editor.secretLevels[0], "");
    EXPECT_EQ(editor.secretFrom[0], 0);
}

#ifndef _WIN32  // modes, users and /proc
// Root reads every file, so the unreadable file is tried as an ordinary user.
TEST(MissionReader, UnreadableFileEndsWithItsMessage) {
    ScratchDir dir;
    dir.write("locked.msn", "name = x\r\n");
    chmod("locked.msn", 0);
    // The user that the child becomes must be able to enter the directory, or the lookup would
    // fail before the file's own mode counted.
    chmod(dir.path().c_str(), 0755);
    // Giving up root cannot be undone, so it happens in a child process. Status 99 means the user
    // could not be changed, 98 that the report was not on the screen; otherwise it is runEditor's
    // own status, which must be 1.
    EXPECT_EXIT(
        {
            if (getuid() == 0 && setuid(65534) != 0) _exit(99);
            resetEditor();
            headlessKey("x");
            int status = runEditor("locked");
            bool shown = screenRow(1).rfind("Permission denied", 0) == 0 &&
                         screenRow(2).rfind("Hit any key to return to system", 0) == 0;
            _exit(shown ? status : 98);
        },
        testing::ExitedWithCode(1), "");
}

// While editing, a mission that cannot be read is reported and editing goes
// on: F1 has emptied the lists and taken the name, the title and type stay
// as they were, and the screen shows the editor again.
TEST(MissionReader, F1WithAnUnreadableFileReturnsToTheEditor) {
    ScratchDir dir;
    dir.write("one.msn", "name = One\r\ntype = anarchy\r\nnum_levels = 1\r\na.rdl\r\n");
    // Here opening works and the read fails, for root too, so this case needs no change of user.
    ASSERT_EQ(symlink("/proc/self/mem", "broken.msn"), 0);  // reading it fails (EIO)
    resetEditor();
    bool shown = false;
    // The hook looks at the screen while the editor waits for a key. After the run it would be too
    // late, as the report has been replaced by then.
    headlessOnRead([&](KeyWait) {
        if (screenText(1, 1, 18) == "Input/output error" && screenText(2, 1, 23) == "Hit any key to continue")
            shown = true;
    });
    headlessKey(keys::f1);
    headlessKeys("broken\r");
    // Answers the report's "Hit any key"; the q after it reaches the editor and ends the run with
    // status 0.
    headlessKey("x");
    headlessKey("q");
    EXPECT_EQ(runEditor("one"), 0);
    // The hook refers to the local variable shown, so it is taken out before the test returns.
    headlessOnRead(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(editor.missionFileBase, "broken");
    EXPECT_EQ(editor.missionName, "One");
    EXPECT_EQ(editor.missionType, "anarchy");
    EXPECT_EQ(editor.numLevels, 0);
    EXPECT_EQ(editor.missionLevels[0], "");
    // Row 2 held the second line of the report, so finding the file name there shows that the
    // editor was drawn again.
    EXPECT_NE(screenRow(2).find("File:  broken"), std::string::npos);
    EXPECT_NE(screenRow(2).find("One"), std::string::npos);
}
#endif

// The catalogue lets names of letters, digits, "_", "-" and "." through
// without a trial: each of them must come back from a file as it went in.
TEST(MissionReader, PlainNamesComeBackFromAFileUnchanged) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
    // A fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::string name;
        // The length, 1 to 12, is drawn once, when the loop starts.
        for (int n = 1 + static_cast<int>(rng() % 12); n > 0; --n) name += alphabet[rng() % alphabet.size()];
        if (round % 7 == 0) name = "Level" + name;  // key words only as prefixes of other names
        Mission written;
        written.numLevels = written.numSecrets = 1;
        written.levels[0] = written.secrets[0] = name;
        written.from[0] = 3;
        // Writes and reads back in memory, with no file on disk: missionBytes makes the text,
        // openTextBytes opens it and readMission fills a second Mission.
        std::string bytes = missionBytes(written, "");
        Mission read;
        TextInput text;
        openTextBytes(text, bytes);
        ASSERT_EQ(readMission(text, read), "");
        // A name that begins with a key's letters, in either case, makes its level line act as a
        // key line too, as "NAMEX.rdl" empties the title. Such names must still read without an
        // error but are left out of the comparison.
        bool claimed = false;
        for (const char* key : {"name", "type", "num_levels", "num_secrets"})
            claimed = claimed || strncasecmp(name.c_str(), key, std::strlen(key)) == 0;
        if (claimed) continue;
        EXPECT_EQ(read.levels[0], name);
        EXPECT_EQ(read.secrets[0], name);
        EXPECT_EQ(read.from[0], 3);
        // The quick check has to agree with the round trip just made.
        EXPECT_TRUE(levelNameSurvivesFile(name)) << name;
    }
}

// The mark is passed over and said to have been; the next save's file
// begins with its name line, no mark.
TEST(MissionReader, AByteOrderMarkIsToldAndNeverWritten) {
    ScratchDir dir;
    const std::string marked = "\xEF\xBB\xBFname = From Notepad\r\nnum_levels = 1\r\na.rdl\r\n";
    // The second entry is the same text without the three bytes of the mark, so the title must be
    // equal and just the flag differs.
    for (const auto& [bytes, told] : {std::pair{marked, true}, std::pair{marked.substr(3), false}}) {
        TextInput text;
        openTextBytes(text, bytes);
        Mission mission;
        ReadRecord record;
        EXPECT_EQ(readMission(text, mission, &record), "");
        EXPECT_EQ(mission.name, "From Notepad");
        EXPECT_EQ(record.byteOrderMark, told);
    }
    // Now through the disk. The load also records the file's identity, so the save that follows
    // does not take it for one changed by another program.
    dir.write("m.msn", marked);
    freshMission("m");
    loadMission();
    saveMission();
    // rfind with position 0 tests the beginning of the file, so a mark before "name" would fail.
    // The type line comes from the start value, as the loaded file had none.
    EXPECT_EQ(dir.read("m.msn").rfind("name = From Notepad\r\ntype = Normal\r\nnum_levels = 1\r\na.rdl\r\n", 0), 0u);
}
