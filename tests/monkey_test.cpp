// The whole editor under a seeded random stream of keys, entry text, garbage
// and mouse states, with random mission files loaded and saved along the way.
// After every pass the state must keep its promises, and every saved file
// must read back as the mission that was saved.
//
// MSNEDIT_MONKEY_PASSES sets the length (default 80000, shared by 16 seeds),
// MSNEDIT_MONKEY_SEED replays one seed. Many short seeds reach more than a
// few long ones: 16 of 5000 passes cover every line that 4 of 100000 do.
#include <dirent.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "console/display.h"
#include "console/mouse_driver.h"
#include "core/editor_state.h"
#include "mission/mission.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

using Rng = std::mt19937_64;

// Returns 0 to n - 1, and n must be above 0. The remainder is taken unsigned, so the result cannot
// be negative.
int pick(Rng& rng, int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
// With 0 it is never true and with 100 it always is. Either way it uses up one number of the
// stream.
bool chance(Rng& rng, int percent) { return pick(rng, 100) < percent; }

// Serve three purposes: with ".msn" added they name the first mission files, and they are also
// typed at entries and given on the command line. The mixed case exercises the lookup that ignores
// case.
const char* const fileNames[] = {"alpha", "Beta", "GAMMA", "d.msn", "e.txt", "None"};

std::string randomNumberText(Rng& rng) {
    // Besides plain numbers there are signs, fractions, prefixed and exponent forms, inner blanks,
    // text that is no number and nothing at all. 300 is more than the lists hold, and 99999 is
    // more than an int16_t does.
    const char* forms[] = {"3", "-1", "0", "2.5", "&H10", "&o7", "1e2", " 1 2", "x", "300", "32767", "99999", ""};
    return forms[pick(rng, std::size(forms))];
}

// The length runs from 0 to maxLength inclusive. On average one character in twenty is an
// arbitrary byte and one is a character with a meaning in mission files; the rest are small
// letters.
std::string randomName(Rng& rng, int maxLength) {
    std::string name;
    int n = pick(rng, maxLength + 1);
    for (int i = 0; i < n; ++i) {
        int kind = pick(rng, 20);
        if (kind == 0)
            name += static_cast<char>(pick(rng, 256));
        else if (kind == 1)
            name += ";,\t="[pick(rng, 4)];
        else
            name += static_cast<char>('a' + pick(rng, 26));
    }
    return name;
}

// A mission file as people and other tools write them, and worse.
std::string randomMissionFile(Rng& rng) {
    // Lines come in any order, so keys may be repeated, missing or contradicted by what follows
    // them, and a file of no lines is possible.
    std::string out;
    int lines = pick(rng, 40);
    for (int i = 0; i < lines; ++i) {
        // The values 6 to 8 fall to the default, so a plain level line comes up three times in
        // nine.
        switch (pick(rng, 9)) {
        case 0: out += "name = " + randomName(rng, 30); break;
        case 1: out += "type = " + randomName(rng, 10); break;
        case 2: out += "num_levels =" + randomNumberText(rng); break;
        case 3: out += "num_secrets =" + randomNumberText(rng); break;
        case 4: out += ";comment"; break;
        case 5:
            // Two statements, so that the name is drawn before the number. Within one expression
            // the compiler could choose the order, and a seed would then give different files on
            // different builds.
            out += randomName(rng, 12) + ".rdl,";
            out += randomNumberText(rng);
            break;
        default: out += randomName(rng, 12) + ".rdl"; break;
        }
        // CR LF comes up three times in eight. The empty ending runs a line into the next one, and
        // 0x1A is the old DOS end-of-file mark.
        const char* ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r", "", "\x1a"};
        out += ends[pick(rng, std::size(ends))];
    }
    return out;
}

// Looks in the current directory only. The first match is taken and later replaced only by an
// exact one, so the exact spelling wins wherever it comes in the listing. Returns "" when nothing
// matches.
std::string findCaseBlind(const std::string& name) {
    std::string found;
    if (DIR* dir = opendir(".")) {
        while (dirent* entry = readdir(dir))
            if (strcasecmp(entry->d_name, name.c_str()) == 0 && (found.empty() || name == entry->d_name))
                found = entry->d_name;
        closedir(dir);
    }
    return found;
}

// A level with such a name would be written as a line that reads like a key. Only the key's own
// length is compared, so "Names" counts as well as "name".
bool startsWithKey(const std::string& text) {
    for (const char* key : {"NAME", "TYPE", "NUM_LEVELS", "NUM_SECRETS"})
        if (strncasecmp(text.c_str(), key, strlen(key)) == 0) return true;
    return false;
}

// Tells whether a title or type may come back changed: a semicolon opens a comment, and tabs or
// outer blanks need not survive the reading. Blanks inside the text are fine, and so is an empty
// value.
bool badValue(const std::string& value) {
    return value.find_first_of(";\t") != std::string::npos ||
           (!value.empty() && (value.front() == ' ' || value.back() == ' '));
}

// Whether a saved mission is one that reading back must reproduce exactly.
bool roundTrips(const EditorState& saved) {
    if (badValue(saved.missionName) || badValue(saved.missionType) || saved.numSecrets < 0) return false;
    // The count can exceed the lists, so it is limited to listSize before it serves as a bound for
    // the index.
    for (int i = 0; i < std::min<int>(saved.numLevels, listSize); ++i) {
        const std::string& n = saved.missionLevels[i];
        if ((!n.empty() && n[0] == ' ') || n.find_first_of(";\t") != std::string::npos || startsWithKey(n))
            return false;
    }
    for (int i = 0; i < std::min<int>(saved.numSecrets, listSize); ++i) {
        const std::string& n = saved.secretLevels[i];
        // A comma parts a secret level's name from its number, so a name that contains one would
        // be split in the wrong place.
        if (n.find(',') != std::string::npos || startsWithKey(n)) return false;
    }
    return true;
}

// The driver for one seed. It outlives the single editor runs, so the passes and statistics add up
// over all of them. onRead is its entry point: it checks the state whenever the editor asks for
// input and then supplies some.
struct Monkey {
    // The one source of chance for files, keys and mouse. An extra draw anywhere shifts all that
    // follows, so old seeds then replay differently.
    Rng rng;
    long passes = 0;
    long target = 0;
    // failures counts runs that ended with status 1, which are allowed; a broken promise goes into
    // the failure text instead.
    long saves = 0, roundTripsChecked = 0, loads = 0, runs = 0, failures = 0;
    int held = 0;  // buttons the script holds now
    int heldX = 0, heldY = 0;
    // The directory's modification time when last looked at; a different one is the sign that a
    // save may have happened.
    timespec dirTime{};
    std::string failure;

    // Keeps the first broken promise only, since later ones may just follow from it. It does not
    // stop anything: onRead ends the run.
    void check(const char* what, bool ok) {
        if (!ok && failure.empty()) failure = what;
    }

    void checkInvariants(KeyWait wait) {
        const EditorState& e = editor;
        for (int p = 1; p <= 3; ++p)
            check("paneTop in range", e.paneTop[p] >= 0 && e.paneTop[p] <= (p == 3 ? 248 : 238));
        check("activePane in range", e.activePane >= 1 && e.activePane <= 3);
        check("barPane in range", e.barPane >= 1 && e.barPane <= 4);
        check("move requests cleared", e.moveRows == 0 && e.movePane == 0);
        check("scroll requests cleared", e.scrollDownPending == 0 && e.scrollUpPending == 0);
        // The checks above only record, so a bad activePane gets this far and must not be used as
        // an index. While an entry is being typed the cursor is not held to the range.
        if (wait != KeyWait::entry && e.activePane >= 1 && e.activePane <= 3) {
            int c = e.paneCursor[e.activePane];
            check("active cursor in 0..255", c >= 0 && c <= 255);
        }
        // Column 81 is allowed: it is one past the last of 80 columns.
        check("display cursor on screen",
              display.cursorRow >= 1 && display.cursorRow <= 25 && display.cursorCol >= 1 && display.cursorCol <= 81);
    }

    void checkSavedFile() {
        struct stat st {};
        if (stat(".", &st) != 0) return;
        if (st.st_mtim.tv_sec == dirTime.tv_sec && st.st_mtim.tv_nsec == dirTime.tv_nsec) return;
        // Noted before the file is looked up, so each change of the directory is examined once.
        dirTime = st.st_mtim;
        std::string file = findCaseBlind(editor.missionFileBase + ".msn");
        if (file.empty()) return;
        ++saves;
        // loadMission works on the global editor, so the running state and the screen are copied
        // here and put back straight after the load. The run then goes on as if nothing had been
        // read.
        EditorState saved = editor;
        DisplayModel screen = display;
        // Emptied so that levels, numbers and counts found after the load come from the file. The
        // file base stays, since the load needs it.
        editor.missionLevels.fill("");
        editor.secretLevels.fill("");
        editor.secretFrom.fill(0);
        editor.numLevels = 0;
        editor.numSecrets = 0;
        loadMission();
        EditorState back = editor;
        editor = saved;
        display = screen;
        // Checked for every saved mission, even one whose names need not come back unchanged.
        check("read-back counts within the file", back.numLevels <= 256 || back.numLevels == saved.numLevels);
        if (!roundTrips(saved)) return;
        ++roundTripsChecked;
        check("name round trip", back.missionName == saved.missionName);
        check("type round trip", back.missionType == saved.missionType);
        check("level count round trip", back.numLevels == saved.numLevels);
        check("secret count round trip", back.numSecrets == saved.numSecrets);
        // Only counted slots are compared, and never more than the list holds.
        for (int i = 0; i < std::min<int>(saved.numLevels, listSize); ++i)
            check("level round trip", back.missionLevels[i] == saved.missionLevels[i]);
        for (int i = 0; i < std::min<int>(saved.numSecrets, listSize); ++i) {
            check("secret round trip", back.secretLevels[i] == saved.secretLevels[i]);
            check("from round trip", back.secretFrom[i] == saved.secretFrom[i]);
        }
    }

    // Of 100 draws, 45 give a scan code from the list, 5 any scan code, 2 any byte, 2 no key at
    // all and 46 one of the texts.
    std::string randomKey() {
        static const uint8_t scans[] = {0x47, 0x48, 0x49, 0x4B, 0x4C, 0x4D, 0x4F, 0x50, 0x51, 0x52,
                                        0x53, 0x3B, 0x3C, 0x3D, 0x0F, 0x67, 0x68, 0x69, 0x6B, 0x6D,
                                        0x6F, 0x70, 0x71, 0x72, 0x73, 0x01, 0x44, 0x85, 0x86};
        static const char* texts[] = {"C", "1", "2", "3", "4", "5", "6", "7", "8",    "9",  "\r", " ", "\t",
                                      "T", "F", "N", "c", "t", "f", "n", "x", "\x1b", "\b", "Q",  "q"};
        int kind = pick(rng, 100);
        if (kind < 45) return extendedKey(scans[pick(rng, std::size(scans))]);
        if (kind < 50) return extendedKey(static_cast<uint8_t>(pick(rng, 256)));
        if (kind < 52) return std::string(1, static_cast<char>(pick(rng, 256)));
        if (kind < 54) return "";
        // Q and q are 2 of the 25 texts and pass only 3 times in 100, so about one key in 900
        // really quits; the others become Down.
        std::string t = texts[pick(rng, std::size(texts))];
        // Quitting ends a run; keep runs long enough to matter.
        if ((t == "Q" || t == "q") && !chance(rng, 3)) return keys::down;
        // Loading and saving are slow beside a pass: keep them a small share.
        return t;
    }

    // Enter comes a quarter of the time, so an entry usually ends after a few reads. A typed name
    // is not followed by Enter, so later characters may be added to it.
    void feedEntry() {
        int kind = pick(rng, 100);
        if (kind < 25) {
            headlessKey(keys::enter);
        } else if (kind < 35) {
            // A file name: one of the missions here, or something odd.
            std::string name = chance(rng, 90) ? fileNames[pick(rng, std::size(fileNames))] : randomName(rng, 8);
            headlessKeys(name);
        } else if (kind < 40) {
            headlessKey(chance(rng, 50) ? keys::backspace : keys::esc);
        } else if (kind < 45) {
            headlessKey(extendedKey(static_cast<uint8_t>(pick(rng, 256))));
        } else {
            headlessKey(std::string(1, static_cast<char>(chance(rng, 80) ? 'a' + pick(rng, 26) : pick(rng, 256))));
        }
    }

    void feedPass() {
        if (chance(rng, 25)) {
            // The mouse: anywhere, any buttons; holds last a few passes.
            int buttons = held;
            // While a button is held the buttons change in only 30 percent of the mouse steps, so
            // drags happen. pick(rng, 8) gives any combination of three buttons, none included.
            if (held == 0 || chance(rng, 30)) buttons = chance(rng, 40) ? 0 : pick(rng, 8);
            int x = heldX, y = heldY;
            if (held == 0 || chance(rng, 30)) {
                // The range goes about ten units beyond each edge and is clamped below. That makes
                // the borders likelier than inner points: the 11 values from -10 to 0 all give 0.
                x = pick(rng, 660) - 10;
                y = pick(rng, 370) - 10;
            }
            // Remembered so that the next mouse step can carry on the same hold from the same
            // place.
            held = buttons;
            heldX = std::clamp(x, 0, 639);
            heldY = std::clamp(y, 0, 349);
            headlessMouse(held, heldX, heldY, chance(rng, 20) ? randomKey() : "");
            return;
        }
        std::string key = randomKey();
        // F1, F2 and F3 redraw the screen and touch files: a small share.
        if ((key == keys::f1 || key == keys::f2 || key == keys::f3) && !chance(rng, 20)) key = keys::down;
        headlessKey(key);
    }

    // Called at each read, before any input is supplied. The state is checked first, so a failure
    // is blamed on the input that caused it and not on the next one.
    void onRead(KeyWait wait) {
        checkInvariants(wait);
        // Throwing is the way out from deep within the editor. The failure text is already set, so
        // runMonkey does not start another run.
        if (!failure.empty()) throw ProgramEnd{scriptEnded, failure};
        // Reads within an entry neither count as passes nor look for a saved file, since a command
        // is still under way.
        if (wait != KeyWait::entry) {
            checkSavedFile();
            if (!failure.empty()) throw ProgramEnd{scriptEnded, failure};
            if (++passes >= target) throw ProgramEnd{scriptEnded, ""};
        }
        // A typed name queues several steps at once; they are used up before anything new is
        // drawn.
        if (headlessStepsLeft() > 0) return;
        // With no button down, a pass may go by without input.
        if (wait == KeyWait::pass && mouseDriver.buttons == 0) return;
        if (wait == KeyWait::entry)
            feedEntry();
        else
            feedPass();
    }
};

// An unset or empty variable gives the fallback. Text that is no number gives 0, as atol does.
long envNumber(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atol(value) : fallback;
}

// One seed: runs the editor again and again (Q and failures end a run) until
// the passes are done. Returns the first broken promise, or "".
std::string runMonkey(uint64_t seed, long passes, Monkey& monkey) {
    // Lasts for all runs of the seed, so a mission saved in one run can be loaded in a later one.
    ScratchDir dir;
    monkey.rng.seed(seed);
    monkey.target = passes;
    for (const char* name : fileNames) dir.write(name + std::string(".msn"), randomMissionFile(monkey.rng));
    for (int i = 0; i < 12; ++i) dir.write(randomName(monkey.rng, 6) + (chance(monkey.rng, 50) ? ".rdl" : ".RDL"), "");
    while (monkey.passes < monkey.target && monkey.failure.empty()) {
        struct stat st {};
        stat(".", &st);
        monkey.dirTime = st.st_mtim;  // only what this run saves counts
        resetEditor();
        headlessMouseAvailable(chance(monkey.rng, 85));
        // Holds a reference to monkey, so it must be removed again before monkey goes out of
        // scope; the call after the loop does that.
        headlessOnRead([&](KeyWait wait) { monkey.onRead(wait); });
        // A new run starts with no button down, whatever the last one left held.
        monkey.held = 0;
        ++monkey.runs;
        std::string tail = chance(monkey.rng, 50) ? fileNames[pick(monkey.rng, std::size(fileNames))] : "";
        int status = runEditor(tail);
        // Status 1 is a failure the editor itself reported, which random files may well provoke. 0
        // is an ordinary quit and scriptEnded comes from onRead; anything else breaks a promise.
        if (status == 1) ++monkey.failures;
        if (status != 0 && status != 1 && status != scriptEnded) monkey.failure = "unexpected exit status";
    }
    headlessOnRead(nullptr);
    return monkey.failure;
}

}  // namespace

// Sets both the number of cases and the share of passes each one gets: 80000 / 16 is 5000.
constexpr uint64_t monkeySeeds = 16;

// One case a seed, so that the seeds run side by side. MSNEDIT_MONKEY_SEED
// runs that seed alone, in the first case, for all the passes.
class MonkeySeed : public testing::TestWithParam<uint64_t> {};

TEST_P(MonkeySeed, RandomPassesKeepEveryPromise) {
    long passes = envNumber("MSNEDIT_MONKEY_PASSES", 80000);
    uint64_t seed = GetParam();
    if (const char* one = std::getenv("MSNEDIT_MONKEY_SEED"); one && *one) {
        // Only the case for seed 1 runs the wanted seed; the others would just repeat it.
        if (seed != 1) GTEST_SKIP() << "MSNEDIT_MONKEY_SEED runs one seed, in the first case";
        seed = std::strtoull(one, nullptr, 10);
    } else {
        // The division drops the remainder: 100 passes give 6 to each seed, 96 in all.
        passes /= monkeySeeds;
    }
    Monkey monkey;
    std::string broken = runMonkey(seed, passes, monkey);
    // The passes printed are this seed's own share. A replay does not divide them again, so the
    // printed command repeats the same run.
    ASSERT_EQ(broken, "") << "seed " << seed << " after " << monkey.passes
                          << " passes; replay with MSNEDIT_MONKEY_SEED=" << seed << " MSNEDIT_MONKEY_PASSES=" << passes;
    // Shows how much was really exercised; a run without saves or checked round trips would pass
    // as well.
    std::printf("monkey, seed %llu: %ld passes, %ld runs, %ld saves (%ld round trips checked), %ld failure reports\n",
                static_cast<unsigned long long>(seed), monkey.passes, monkey.runs, monkey.saves,
                monkey.roundTripsChecked, monkey.failures);
}

// The upper end of Range is left out, hence the + 1: the seeds are 1 to 16, and each case is named
// after its seed.
INSTANTIATE_TEST_SUITE_P(Seeds, MonkeySeed, testing::Range<uint64_t>(1, monkeySeeds + 1),
                         [](const testing::TestParamInfo<uint64_t>& info) { return std::to_string(info.param); });
