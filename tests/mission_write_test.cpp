// The mission file writer: the layout, the compaction, where a save goes, and
// a round trip through the whole editor.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "mission/mission.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace fs = std::filesystem;

namespace {

// The held lists compacted one at a time: the empty slots among the counted
// ones removed, the count lowered for each.
void compactMissionList() { compactLevels(editor.missionLevels, editor.numLevels); }
// The from numbers go in with the names because a secret level and its number must move together.
void compactSecretList() { compactSecrets(editor.secretLevels, editor.secretFrom, editor.numSecrets); }

// Each saved file ends with this line, so the tests append it to the mission lines they expect.
// Its " v1.1" is the versionSuffix that freshMission sets; change one and the other must follow.
const std::string comment = ";This MSN file was created using Vornacle by Pelmora (missions@example.org) v1.1\r\n";

// Gives every test the same start: a full-size list, the version text, a title and a type. The
// base is the file name without ".msn" in most tests. Tests that want another title or type must
// set it after this call.
void freshMission(const std::string& base) {
    resetEditor();
    editor.listCapacity = listSize - 1;
    editor.versionSuffix = " v1.1";
    editor.missionName = "Welcome to Vornacle by Pelmora v1.1.";
    editor.missionType = "Normal";
    editor.missionFileBase = base;
}

// Slot 1 is left empty though numLevels counts it, so a save has one gap to close: four counted
// slots hold three names, and the file must say num_levels = 3.
void workedExample() {
    freshMission("demo");
    editor.missionName = "Test Run";
    editor.missionType = "normal";
    editor.numLevels = 4;
    editor.missionLevels[0] = "alpha";
    editor.missionLevels[2] = "beta";
    editor.missionLevels[3] = "gamma";
    editor.numSecrets = 1;
    editor.secretLevels[0] = "delta";
    editor.secretFrom[0] = 2;
}

// The expected file less its comment line. Every line ends in CR LF, and those two bytes count
// towards the 110 that the test checks.
const std::string workedExampleLines =
    "name = Test Run\r\ntype = normal\r\nnum_levels = 3\r\nalpha.rdl\r\nbeta.rdl\r\ngamma.rdl\r\n"
    "num_secrets = 1\r\ndelta.rdl,2\r\n";

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// literal list. The order is by byte, which puts "Trip.msn" before "alpha.rdl". Subdirectories are
// listed too.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Unlike entries, this goes down into subdirectories and leaves the directories themselves out, so
// an empty "Sub" does not show. Paths are relative to the current directory, as in "Sub/Demo.Msn".
std::set<std::string> allFiles() {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (!e.is_directory()) names.insert(e.path().lexically_relative(".").string());
    return names;
}

// Shows a list in one line for comparison. Gaps between names appear as "-", while empty slots
// after the last name are dropped: x, empty, y gives "x,-,y", and a wholly empty list gives "".
std::string slotsText(const LevelList& list) {
    std::string out;
    int last = listSize - 1;
    while (last >= 0 && list[last].empty()) --last;
    // With no names at all, last has run down to -1 and this loop does nothing.
    for (int i = 0; i <= last; ++i) out += (list[i].empty() ? std::string("-") : list[i]) + (i < last ? "," : "");
    return out;
}

}  // namespace

TEST(MissionWriter, WorkedExampleByteForByte) {
    ScratchDir dir;
    workedExample();
    saveMission();
    // Guards the expected text itself, so that an accidental edit of the literal is noticed apart
    // from any change in the writer.
    EXPECT_EQ(workedExampleLines.size(), 110u);
    EXPECT_EQ(dir.read("demo.msn"), workedExampleLines + comment);
    // The save compacts the editor's own lists as well as the file: the count falls from 4 to 3
    // and the gap in slot 1 is gone.
    EXPECT_EQ(editor.numLevels, 3);
    EXPECT_EQ(slotsText(editor.missionLevels), "alpha,beta,gamma");

    // Puts back another title and the type "Normal" with a capital, so the values checked below
    // can only have come from the file.
    freshMission("demo");
    loadMission();
    EXPECT_EQ(editor.missionName, "Test Run");
    EXPECT_EQ(editor.missionType, "normal");
    EXPECT_EQ(editor.numLevels, 3);
    EXPECT_EQ(slotsText(editor.missionLevels), "alpha,beta,gamma");
    EXPECT_EQ(editor.numSecrets, 1);
    EXPECT_EQ(slotsText(editor.secretLevels), "delta");
    EXPECT_EQ(editor.secretFrom[0], 2);

    // Saving again finds nothing to compact and writes the same bytes.
    saveMission();
    EXPECT_EQ(dir.read("demo.msn"), workedExampleLines + comment);
    // The second save replaced the file in place: neither a temporary file nor a second copy is
    // left.
    EXPECT_EQ(entries("."), (std::vector<std::string>{"demo.msn"}));
}

TEST(MissionWriter, LayoutAndCounts) {
    struct Case {
        const char* what;
        // Runs after freshMission and after the title is set to "M", so a case may override
        // either.
        std::function<void()> setUp;
        std::string lines;  // the file less its comment line
        int16_t numLevels;
        int16_t numSecrets;
    };
    // Fills the given slots and leaves the counts alone, so that a case can place names beyond the
    // count.
    auto named = [](LevelList& list, std::vector<std::pair<int, std::string>> slots) {
        for (auto& [i, name] : slots) list[i] = name;
    };
    // The file for completely filled lists: 256 level lines, L0 to L255, under a count that agrees
    // with them.
    std::string full = "name = M\r\ntype = Normal\r\nnum_levels = 256\r\n";
    for (int i = 0; i < listSize; ++i) full += 'L' + std::to_string(i) + ".rdl\r\n";
    // The expected lines show an asymmetry in the layout: num_levels is written even when it is 0,
    // while num_secrets appears only when there is at least one secret level.
    const std::vector<Case> cases = {
        {"empty mission", [] {}, "name = M\r\ntype = Normal\r\nnum_levels = 0\r\n", 0, 0},
        {"empty title keeps its blank", [] { editor.missionName.clear(); },
         "name = \r\ntype = Normal\r\nnum_levels = 0\r\n", 0, 0},
        {"from numbers 0 and negative",
         [&] {
             // From numbers are written as they stand, with no range applied: 0 and -3 both reach
             // the file.
             named(editor.secretLevels, {{0, "delta"}, {1, "eps"}});
             editor.secretFrom[1] = -3;
             editor.numSecrets = 2;
         },
         "name = M\r\ntype = Normal\r\nnum_levels = 0\r\nnum_secrets = 2\r\ndelta.rdl,0\r\neps.rdl,-3\r\n", 0, 2},
        {"empty secret slot below the count",
         [&] {
             // Closing the gap in slot 0 must bring the 2 along with delta, and the count falls
             // from 2 to 1.
             named(editor.secretLevels, {{1, "delta"}});
             editor.secretFrom[1] = 2;
             editor.numSecrets = 2;
         },
         "name = M\r\ntype = Normal\r\nnum_levels = 0\r\nnum_secrets = 1\r\ndelta.rdl,2\r\n", 0, 1},
        {"all counted slots empty", [] { editor.numLevels = 3; }, "name = M\r\ntype = Normal\r\nnum_levels = 0\r\n", 0,
         0},
        // Mended: a negative count would claim lines that the file lacks.
        {"negative counts",
         [] {
             editor.numLevels = -1;
             editor.numSecrets = -2;
         },
         "name = M\r\ntype = Normal\r\nnum_levels = 0\r\n", 0, 0},
        // Mended: names the panes show beyond the counts are kept.
        {"levels beyond the count",
         [&] {
             // Only slot 0 is counted, yet the names in slots 5 and 255 are saved as well, in slot
             // order, and the count rises from 1 to 3.
             named(editor.missionLevels, {{0, "a"}, {5, "b"}, {255, "z"}});
             editor.numLevels = 1;
         },
         "name = M\r\ntype = Normal\r\nnum_levels = 3\r\na.rdl\r\nb.rdl\r\nz.rdl\r\n", 3, 0},
        {"secret placed beyond a zero count",
         [&] {
             named(editor.secretLevels, {{5, "s"}});
             editor.secretFrom[5] = 3;
         },
         "name = M\r\ntype = Normal\r\nnum_levels = 0\r\nnum_secrets = 1\r\ns.rdl,3\r\n", 0, 1},
        {"negative count with a name",
         [&] {
             named(editor.missionLevels, {{2, "c"}});
             editor.numLevels = -4;
         },
         "name = M\r\ntype = Normal\r\nnum_levels = 1\r\nc.rdl\r\n", 1, 0},
        {"count past the lists",
         [&] {
             // All 256 slots are full while the count is the largest an int16_t holds. It must
             // come down to 256, the number of lines that can follow.
             for (int i = 0; i < listSize; ++i) editor.missionLevels[i] = 'L' + std::to_string(i);
             editor.numLevels = 32767;
         },
         full, 256, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so no out.msn from the case before can be found and replaced.
        ScratchDir dir;
        freshMission("out");
        editor.missionName = "M";
        c.setUp();
        saveMission();
        EXPECT_EQ(dir.read("out.msn"), c.lines + comment);
        // The corrected counts must also be in the editor's state, not just in the file.
        EXPECT_EQ(editor.numLevels, c.numLevels);
        EXPECT_EQ(editor.numSecrets, c.numSecrets);
    }
}

TEST(MissionWriter, Compaction) {
    struct Case {
        const char* what;
        bool secret;
        std::vector<std::string> slots;  // from slot 0; "-" is empty
        // Given apart from the slots, so that it can be negative or stop short of the names.
        int16_t count;
        std::string after;
        int16_t countAfter;
    };
    // Take "-,x,y" with count 1. The mission list exchanges slots 0 and 1, then 1 and 2, which
    // gives "x,y" with the gap behind them. The secret list makes only the first exchange and ends
    // as "x,-,y". Both counts become 0, so the names that remain are uncounted.
    const std::vector<Case> cases = {
        {"worked example", false, {"alpha", "-", "beta", "gamma"}, 4, "alpha,beta,gamma", 3},
        {"nothing to remove", false, {"a", "b"}, 2, "a,b", 2},
        {"count 0 or less leaves all", false, {"-", "a"}, 0, "-,a", 0},
        {"negative count", true, {"-", "a"}, -3, "-,a", -3},
        // The mission rotation reaches one slot past the count, the secret one
        // stops at it: the first uncounted name moves differently.
        {"mission rotation pulls in c+1", false, {"-", "x", "y"}, 1, "x,y", 0},
        {"secret rotation stops at c", true, {"-", "x", "y"}, 1, "x,-,y", 0},
        {"mission: entry beyond the count moves down", false, {"-", "a", "b"}, 2, "a,b", 1},
        {"secret: several gaps", true, {"-", "a", "-", "-", "b", "c"}, 6, "a,b,c", 3},
        {"mission: several gaps", false, {"-", "a", "-", "-", "b", "c"}, 6, "a,b,c", 3},
        {"all empty", false, {"-", "-", "-"}, 3, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetEditor();
        LevelList& list = c.secret ? editor.secretLevels : editor.missionLevels;
        for (size_t i = 0; i < c.slots.size(); ++i) {
            list[i] = c.slots[i] == "-" ? "" : c.slots[i];
            // Each number starts as the index of its own slot, so after the compaction it tells
            // where the entry beside it came from.
            editor.secretFrom[i] = static_cast<int16_t>(i);
        }
        int16_t& count = c.secret ? editor.numSecrets : editor.numLevels;
        count = c.count;
        c.secret ? compactSecretList() : compactMissionList();
        EXPECT_EQ(slotsText(list), c.after);
        EXPECT_EQ(count, c.countAfter);
        if (c.secret) {  // every number still stands with its name
            for (size_t i = 0; i < c.slots.size(); ++i) {
                if (!list[i].empty()) {
                    // Looks up the original slot by the number that travelled. In the case with
                    // several gaps, "a" starts in slot 1 and ends in slot 0, so secretFrom[0] must
                    // be 1 and c.slots[1] is "a".
                    EXPECT_EQ(c.slots[editor.secretFrom[i]], list[i]);
                }
            }
        }
    }
}

// The compaction done in one pass moves every entry where the exchanges
// done one by one would, empty entries and their numbers included (the secret
// pane shows the numbers of empty slots too).
TEST(MissionWriter, CompactionMatchesTheExchangesOneByOne) {
    // A fixed seed makes every run try the same rounds, so a failing round number can be
    // reproduced. The values are cut down with % because the standard fixes this engine's output
    // but not that of its distributions.
    std::mt19937 rng(7);
    for (int round = 0; round < 1500; ++round) {
        LevelList names;
        std::array<int16_t, listSize> from{};
        // From 0 to 99 percent, so that some rounds have empty or sparse lists and others nearly
        // full ones.
        int density = static_cast<int>(rng() % 100);
        for (int i = 0; i < listSize; ++i) {
            if (static_cast<int>(rng() % 100) < density) names[i] = 'n' + std::to_string(i);
            // Distinct numbers make even the empty entries tell apart, which is how a wrongly
            // moved gap shows up.
            from[i] = static_cast<int16_t>(i);
        }
        // Mostly the edges: nothing counted, a negative count, the values around the 256 slots and
        // the largest int16_t. About two rounds in three draw from here; the others take any count
        // from 0 to 257.
        const int16_t counts[] = {0, 1, 2, 100, 250, 253, 254, 255, 256, 257, 32767, -1};
        int16_t count = rng() % 3 ? counts[rng() % std::size(counts)] : static_cast<int16_t>(rng() % 258);
        bool secret = rng() % 2;
        SCOPED_TRACE(testing::Message() << "round " << round << " count " << count << " secret " << secret);

        // The exchanges one by one, as the writer once did them.
        LevelList expected = names;
        std::array<int16_t, listSize> expectedFrom = from;
        // A count past the lists is first brought down to 256. Without this the loop below would
        // read beyond the last slot.
        int16_t expectedCount = count > listSize ? int16_t(listSize) : count;
        // After a removal i stays where it is, since the entry that moved into the slot may be
        // empty too. The loop still ends, because each removal lowers the count by one.
        for (int i = 0; i < expectedCount;) {
            if (!expected[i].empty()) {
                ++i;
                continue;
            }
            // When the count is lowered decides how far the exchanges reach. For a count c, the
            // secret list lowers it first and touches slots up to c; the mission list lowers it
            // afterwards and touches slots up to c + 1.
            if (secret) --expectedCount;
            // The second bound keeps j + 1 at 255 or less, whatever the count.
            for (int j = i; j <= expectedCount && j < listSize - 1; ++j) {
                std::swap(expected[j], expected[j + 1]);
                std::swap(expectedFrom[j], expectedFrom[j + 1]);
            }
            if (!secret) --expectedCount;
        }

        resetEditor();
        (secret ? editor.secretLevels : editor.missionLevels) = names;
        editor.secretFrom = from;
        (secret ? editor.numSecrets : editor.numLevels) = count;
        secret ? compactSecretList() : compactMissionList();
        // ASSERT stops at the first round that differs, so one mistake does not fill the output
        // with hundreds of list dumps.
        ASSERT_EQ(secret ? editor.numSecrets : editor.numLevels, expectedCount);
        ASSERT_EQ(secret ? editor.secretLevels : editor.missionLevels, expected);
        // A mission compaction does not take the from numbers, so they are compared for the secret
        // list alone.
        if (secret) {
            ASSERT_EQ(editor.secretFrom, expectedFrom);
        }
    }
}

// A count at or past the end of the lists must not carry an exchange beyond
// slot 255 (AddressSanitizer would catch it) nor drop the last name.
TEST(MissionWriter, CompactionStaysWithinTheLists) {
    for (int16_t count : {int16_t(255), int16_t(256), int16_t(257), int16_t(32767)}) {
        SCOPED_TRACE(count);
        resetEditor();
        // Slot 0 is the only gap and slot i holds the text of i, so one removal must move every
        // name down by exactly one.
        for (int i = 1; i < listSize; ++i) editor.missionLevels[i] = editor.secretLevels[i] = std::to_string(i);
        for (int i = 0; i < listSize; ++i) editor.secretFrom[i] = static_cast<int16_t>(i);
        editor.numLevels = editor.numSecrets = count;
        compactMissionList();
        compactSecretList();
        // With 255 the last slot is uncounted and the count falls to 254. The larger counts are
        // taken as 256 first and so end at 255.
        EXPECT_EQ(editor.numLevels, count == 255 ? 254 : 255);
        EXPECT_EQ(editor.numSecrets, count == 255 ? 254 : 255);
        // Includes slot 254, which must receive "255" even when that name lay outside the count.
        for (int i = 0; i < listSize - 1; ++i) {
            EXPECT_EQ(editor.missionLevels[i], std::to_string(i + 1));
            EXPECT_EQ(editor.secretLevels[i], std::to_string(i + 1));
            EXPECT_EQ(editor.secretFrom[i], i + 1);
        }
        EXPECT_EQ(editor.missionLevels[255], "");
        EXPECT_EQ(editor.secretLevels[255], "");
    }
}

TEST(MissionWriter, ReplacesTheFileThatMatchesWithoutRegardToCase) {
    struct Case {
        std::vector<std::string> existing;
        std::string base;
        std::string written;  // the file that holds the new mission
    };
    // The directory part is matched without regard to case as well, and a typed ".TXT" gives way
    // to ".msn". For "Demo" neither file matches exactly, and "DEMO.MSN" wins because 'D' sorts
    // before 'd'. A new file keeps the case that was typed. The rows with both spellings need a
    // file system that tells case apart.
    const std::vector<Case> cases = {
        {{"DEMO.MSN"}, "demo", "DEMO.MSN"},
        {{"demo.msn", "DEMO.MSN"}, "demo", "demo.msn"},  // an exact match wins
        {{"demo.msn", "DEMO.MSN"}, "Demo", "DEMO.MSN"},  // else the first in byte order
        {{"Sub/Demo.Msn"}, "SUB/DEMO.TXT", "Sub/Demo.Msn"},
        {{}, "SUB/New", "Sub/New.msn"},
        {{}, "New.msn", "New.msn"},
        {{"star*.msn"}, "STAR*", "star*.msn"},
        {{"stars.msn"}, "star?", "star?.msn"},  // no wildcard matching
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        ScratchDir dir;
        fs::create_directories("Sub");
        for (const auto& name : c.existing) {
            dir.write(name, "previous");
            // A mode that a newly created file would hardly get from a usual umask, so finding it
            // after the save shows that the old file's mode was carried over.
            chmod(name.c_str(), 0604);
        }
        freshMission(c.base);
        editor.missionName = "M";
        saveMission();
        EXPECT_EQ(dir.read(c.written), "name = M\r\ntype = Normal\r\nnum_levels = 0\r\n" + comment);
        for (const auto& name : c.existing) {
            if (name != c.written) {
                EXPECT_EQ(dir.read(name), "previous") << name;
            }
        }
        // Inserting the written name changes nothing when it replaced an existing file and adds
        // one entry when the file is new.
        std::set<std::string> expected(c.existing.begin(), c.existing.end());
        expected.insert(c.written);
        EXPECT_EQ(allFiles(), expected);  // no temporary file, no second copy
        struct stat st;
        ASSERT_EQ(stat(c.written.c_str(), &st), 0);
        // A new file has no earlier mode to keep, so those cases are left out.
        if (!c.existing.empty() && c.written == c.existing.front()) {
            EXPECT_EQ(st.st_mode & 07777, 0604u);
        }
    }
}

TEST(MissionWriter, F3TakesTheNameLessItsExtension) {
    ScratchDir dir;
    resetEditor();
    // The keys are queued first and played when runEditor starts. Once they are used up the run
    // ends with scriptEnded instead of waiting for more.
    headlessKey(keys::f3);
    headlessKeys("demo.txt\r");
    EXPECT_EQ(runEditor(), scriptEnded);
    EXPECT_EQ(editor.missionFileBase, "demo");
    EXPECT_EQ(entries("."), (std::vector<std::string>{"demo.msn"}));
}

// Place levels with the keys, save with F3, start again with the file's
// name (upper-cased on the command line), change it and save with F2, and
// start again to see the same mission.
TEST(MissionWriter, RoundTripThroughTheEditor) {
    ScratchDir dir;
    dir.write("alpha.rdl", "");
    dir.write("beta.rdl", "");
    resetEditor();
    headlessKey(keys::tab);    // the mission pane
    headlessKey(keys::enter);  // slot 0: alpha
    headlessKey(keys::shiftTab);
    headlessKey(keys::down);  // the catalogue's beta
    headlessKey(keys::tab);
    headlessKey(keys::down);
    headlessKey(keys::enter);  // slot 1: beta
    headlessKey(keys::tab);    // the secret pane
    headlessKey(keys::enter);  // slot 0: beta, from 1
    headlessKeys("1\r");
    headlessKey(keys::f3);
    headlessKeys("Trip\r");
    EXPECT_EQ(runEditor(), scriptEnded);
    // No key here touches the title or the type, so the file must carry the editor's starting
    // values.
    const std::string head = "name = Welcome to Vornacle by Pelmora v1.1.\r\ntype = Normal\r\n";
    EXPECT_EQ(dir.read("Trip.msn"),
              head + "num_levels = 2\r\nalpha.rdl\r\nbeta.rdl\r\nnum_secrets = 1\r\nbeta.rdl,1\r\n" + comment);

    // Clears the state, so the mission changed below must come from Trip.msn.
    resetEditor();
    headlessKey(keys::tab);
    headlessKey(keys::del);  // alpha goes, beta moves up
    headlessKey(keys::f2);
    EXPECT_EQ(runEditor("trip"), scriptEnded);
    // The base is now upper case, yet the save must go to the existing "Trip.msn" and not create
    // "TRIP.MSN" beside it.
    EXPECT_EQ(editor.missionFileBase, "TRIP");
    EXPECT_EQ(dir.read("Trip.msn"), head + "num_levels = 1\r\nbeta.rdl\r\nnum_secrets = 1\r\nbeta.rdl,1\r\n" + comment);
    EXPECT_EQ(entries("."), (std::vector<std::string>{"Trip.msn", "alpha.rdl", "beta.rdl"}));

    // No keys are queued this time, so the state and the screen are those of the load alone.
    resetEditor();
    EXPECT_EQ(runEditor("trip"), scriptEnded);
    EXPECT_EQ(editor.numLevels, 1);
    EXPECT_EQ(slotsText(editor.missionLevels), "beta");
    EXPECT_EQ(editor.numSecrets, 1);
    EXPECT_EQ(slotsText(editor.secretLevels), "beta");
    EXPECT_EQ(editor.secretFrom[0], 1);
    // The blank after the name is compared too, so a longer text left in that place would be
    // noticed.
    EXPECT_EQ(screenText(7, 41, 5), "beta ");
    EXPECT_EQ(screenText(7, 61, 5), "beta ");
}
